#pragma once

#include <QJsonObject>

namespace kestrevan {

// The parsed shared-data index: a copy of the index document's object, read by the queries.
struct StaticDataPointer {
    QJsonObject raw;
};

} // namespace kestrevan
