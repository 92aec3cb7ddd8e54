/*
 * Builds the default codec from the two parse overloads and the record's own writer, as lambdas
 * that capture nothing and so share no state.
 */
#include "data/models/pga_detailed/pga_details_codec.h"

namespace kestrevan {

PGADetailsCodec PGADetailsCodec::standard()
{
    PGADetailsCodec codec;
    codec.read = [](const QJsonObject &json, const JsonOrderIndex &order) {
        return parsePGADetailsForCompute(json, order);
    };
    codec.readText = [](const QByteArray &text) { return parsePGADetailsForCompute(text); };
    // The first toJson() builds the ordered object, the second turns it into text.
    codec.write = [](const PGADetailsModel &record) { return record.toJson().toJson(); };
    return codec;
}

} // namespace kestrevan
