/*
 * Loads JSON sample documents from the source tree and can inflate one of them to a requested
 * size. document() returns a file's raw bytes, while paddedCarryDocument() parses the "carry"
 * sample and passes it repeatedly through grown(), which lengthens its series, lists and texts.
 * The growth uses fixed arithmetic and no random values, so the same sample and target give the
 * same result.
 */
#include "pga_corpus.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan::test::pga_corpus {

namespace {

QJsonArray longerSeries(const QJsonArray &series, int extra)
{
    // Continues from the last value, or from 0 for an empty series. Each step is between 97 and
    // 307, so the added points keep rising: after 500, three extra points are 597, 725 and 884.
    QJsonArray longer = series;
    qint64 last = series.isEmpty() ? 0 : series.last().toInteger();
    for (int i = 0; i < extra; ++i) {
        last += 97 + (i * 31) % 211;
        longer.append(last);
    }
    return longer;
}

// Lengthens every series of an object of series ("gold": [...]).
QJsonObject longerSeriesIn(const QJsonObject &holder, int extra)
{
    QJsonObject longer = holder;
    for (auto it = longer.begin(); it != longer.end(); ++it) {
        // Members that are not arrays keep their value, so an object mixing series with other
        // fields can be passed in.
        if (it.value().isArray())
            it.value() = longerSeries(it.value().toArray(), extra);
    }
    return longer;
}

// One round of growth: `round` key items more, every series `extra` points longer, one more take.
QJsonObject grown(QJsonObject document, int round, int extra)
{
    // QJsonObject::value() returns a copy, so every nested object changed in this function has to
    // be inserted back into its parent, innermost first, or the change is lost. A missing section
    // reads as an empty object and is created by the insert.
    QJsonObject items = document.value(QStringLiteral("key_items_timing")).toObject();
    for (int i = 0; i < 40; ++i) {
        // Numbers run on from round to round, so that insert() adds keys instead of replacing
        // earlier ones: round 2 writes item_00080 to item_00119. This holds only if the caller
        // never repeats a round number.
        const int n = round * 40 + i;
        items.insert(QStringLiteral("item_%1").arg(n, 5, 10, QLatin1Char('0')),
                     QJsonObject{{QStringLiteral("id"), 1000 + n},
                                 {QStringLiteral("img_name"), QStringLiteral("item_%1").arg(n)},
                                 {QStringLiteral("time"), 300 + n * 7},
                                 {QStringLiteral("count"), 1 + n % 3}});
    }
    document.insert(QStringLiteral("key_items_timing"), items);

    QJsonObject graph = document.value(QStringLiteral("graph_info")).toObject();
    graph.insert(QStringLiteral("raw"), longerSeriesIn(graph.value(QStringLiteral("raw")).toObject(), extra));
    graph.insert(QStringLiteral("benchmarks"),
                 longerSeriesIn(graph.value(QStringLiteral("benchmarks")).toObject(), extra));
    document.insert(QStringLiteral("graph_info"), graph);

    QJsonObject phases = document.value(QStringLiteral("phase_wise_stats")).toObject();
    QJsonObject early = phases.value(QStringLiteral("0-10_min")).toObject();
    QJsonObject velocity = early.value(QStringLiteral("farming_velocity")).toObject();
    for (const QString &side : {QStringLiteral("hero"), QStringLiteral("opponent")})
        velocity.insert(side, longerSeriesIn(velocity.value(side).toObject(), extra));
    early.insert(QStringLiteral("farming_velocity"), velocity);
    phases.insert(QStringLiteral("0-10_min"), early);
    document.insert(QStringLiteral("phase_wise_stats"), phases);

    QJsonObject summary = document.value(QStringLiteral("summary")).toObject();
    summary.insert(QStringLiteral("text"),
                   summary.value(QStringLiteral("text")).toString()
                       + QStringLiteral(" Round %1: you kept the wave near your tower and took every safe camp.").arg(round));
    document.insert(QStringLiteral("summary"), summary);

    QJsonObject ai = document.value(QStringLiteral("ai_phase_analysis")).toObject();
    QJsonObject take = ai.value(QStringLiteral("10_30_min")).toObject();
    QJsonArray didWell = take.value(QStringLiteral("did_well")).toArray();
    didWell.append(QStringLiteral("Round %1: farmed the jungle between waves and joined the fights your team "
                                  "started near your side of the map, without dying on the way back.")
                       .arg(round));
    take.insert(QStringLiteral("did_well"), didWell);
    ai.insert(QStringLiteral("10_30_min"), take);
    document.insert(QStringLiteral("ai_phase_analysis"), ai);
    return document;
}

} // namespace

QStringList validNames()
{
    return {QStringLiteral("carry"),   QStringLiteral("mid"),    QStringLiteral("offlane"),
            QStringLiteral("soft_support"), QStringLiteral("hard_support"), QStringLiteral("pending"),
            QStringLiteral("failed"),  QStringLiteral("empty")};
}

QByteArray document(const QString &name)
{
    QFile file(QStringLiteral(KESTREVAN_SOURCE_DIR "/tests/data/models/pga_corpus/") + name + QStringLiteral(".json"));
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray paddedCarryDocument(qsizetype targetBytes)
{
    QJsonObject padded = QJsonDocument::fromJson(document(QStringLiteral("carry"))).object();
    // Serialised compactly even when no growth is needed, so sizes are compared in the same form
    // throughout and a small target returns the sample without its original whitespace.
    QByteArray text = QJsonDocument(padded).toJson(QJsonDocument::Compact);
    // Measured every few rounds: writing the whole document each round would cost more than growing it.
    for (int round = 0; text.size() < targetBytes;) {
        // The inner loop advances the outer loop's counter, so rounds go 0 to 7, then 8 to 15,
        // with no number used twice. Each pass adds 320 key items and 1600 points per series.
        // Since the size is checked only after a whole pass, the result has at least `targetBytes`
        // bytes but may exceed it by up to eight rounds of growth.
        for (const int last = round + 8; round < last; ++round)
            padded = grown(padded, round, 200);
        text = QJsonDocument(padded).toJson(QJsonDocument::Compact);
    }
    return text;
}

} // namespace kestrevan::test::pga_corpus
