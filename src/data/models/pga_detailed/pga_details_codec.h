#pragma once

#include "core/utils/json_order_index.h"
#include "data/models/pga_detailed/pga_details_model.h"

#include <QByteArray>
#include <QJsonObject>

#include <functional>

namespace kestrevan {

// How the analysis data turns documents into records and back. Every member runs on a worker
// thread, so each reads only its arguments; each throws what the record's reader throws.
struct PGADetailsCodec {
    // A decoded answer body, with the index of the text it was decoded from.
    std::function<PGADetailsModel(const QJsonObject &json, const JsonOrderIndex &order)> read;
    // A cached text, decoding included (JsonFormatError when it is not a JSON object).
    std::function<PGADetailsModel(const QByteArray &text)> readText;
    // The cached text of a record: the compact JSON of its toJson().
    std::function<QByteArray(const PGADetailsModel &record)> write;

    // parsePGADetailsForCompute and toJson.
    static PGADetailsCodec standard();
};

} // namespace kestrevan
