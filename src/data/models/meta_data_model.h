#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/coaching_data.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The meta heroes per role, with the coaching block. Strict: a present member of the wrong type
// throws JsonTypeError; the caller treats the document as unusable.
struct MetaDataModel {
    QString game;
    QString version;
    std::optional<QDateTime> updatedAt;
    QString selectedRole;
    QMap<QString, QStringList> metaHeroes; // role -> hero names
    CoachingData coachingData;
    bool dataAvailable = false;

    static MetaDataModel fromJson(const QJsonObject &json);
    // The same keys in the same order; the cache keeps this form.
    OrderedJsonObject toJson() const;
};

} // namespace kestrevan
