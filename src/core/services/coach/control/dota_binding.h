#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// One key binding of the game as the coach reports it.
struct DotaBinding {
    QString action;                  // empty when absent
    QString key;                     // lower-cased, empty when absent
    std::optional<QString> modifier; // lower-cased

    // Throws std::invalid_argument when a present member is not a text.
    static DotaBinding fromJson(const QJsonObject &json);

    friend bool operator==(const DotaBinding &, const DotaBinding &) = default;
};

} // namespace kestrevan
