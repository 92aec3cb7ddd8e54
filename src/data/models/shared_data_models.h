#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The blocks of the versioned shared datasets. Their readers are tolerant: a wrong type gives
// the default or none, never an error.

// A hero's standing in the current meta.
struct MetaSummary {
    std::optional<double> score;
    std::optional<qint64> rank;
    qint64 of = 0;
    bool insufficientData = true;

    // A value that is not an object gives no score, no rank, of 0 and insufficient data.
    static MetaSummary fromJson(const QJsonValue &json);
};

// Records only that a patch block was present.
struct SharedDataPatch {
    static std::optional<SharedDataPatch> fromJson(const QJsonValue &json);
};

// The match corpus a dataset was computed from.
struct SharedDataCorpus {
    QMap<QString, double> bracketShares; // trimmed, lower-cased bracket -> share in 0..1
    std::optional<QString> through;      // the last date covered, ISO-8601

    static std::optional<SharedDataCorpus> fromJson(const QJsonValue &json);
};

// The provenance block of a dataset.
struct SharedDataVersion {
    std::optional<QString> etag;
    std::optional<QDateTime> generatedUtc;
    std::optional<QString> model;
    std::optional<QString> vocab;
    std::optional<SharedDataPatch> patch;
    std::optional<SharedDataCorpus> corpus;

    static SharedDataVersion fromJson(const QJsonValue &json);
};

namespace shared_data {

// A non-empty text, else none.
std::optional<QString> readText(const QJsonValue &value);
// The text items of a list, each trimmed, without empty ones and non-texts; else an empty list.
QStringList readTexts(const QJsonValue &value);

} // namespace shared_data

} // namespace kestrevan
