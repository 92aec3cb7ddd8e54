#pragma once

#include "data/models/shared_data_models.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// A named entity behind one reason ("key" and "display"); read, not shown.
struct ReasonEntity {
    QString key;
    QString display;

    static std::optional<ReasonEntity> fromJson(const QJsonValue &json);
};

// One hero similar to an anchor hero.
struct SimilarCandidate {
    qint64 heroId = 0;
    QString heroDisplay;
    QStringList reasons; // shown to the player
    MetaSummary meta;
    QList<ReasonEntity> reasonEntities;

    // None for a non-object or a "hero_id" that does not read as an integer above 0.
    static std::optional<SimilarCandidate> fromJson(const QJsonValue &json);
};

// One hero of the role with its similar heroes.
struct SimilarAnchor {
    qint64 heroId = 0;
    QString heroDisplay;
    MetaSummary meta;
    QList<SimilarCandidate> similar; // in order, unreadable items left out

    static std::optional<SimilarAnchor> fromJson(const QJsonValue &json);
};

// The similar-heroes dataset of one role. Tolerant, except for its two format errors.
struct SimilarHeroesFile {
    qint64 contractVersion = 0;
    QString schema; // expected "similar_heroes_v1"
    QString roleName;
    SharedDataVersion dataVersion;
    QMap<qint64, SimilarAnchor> anchors; // hero id -> anchor; a later one replaces an earlier

    // Throws JsonFormatError "similar is not an object" or "similar has no heroes list".
    static SimilarHeroesFile fromJson(const QJsonValue &json);
};

} // namespace kestrevan
