// 100 000 seeded mutations of the analysis corpus through the record reader: a value replaced by
// another JSON type, or the text's bytes flipped, cut or repeated. Each must end in a record or a
// parse error (JsonTypeError, JsonFormatError); any other ending is a failure. Also counts the
// records whose written text reads back different (the second trip must not): a phase with statistics that all came absent is
// written as {} and reads back as an empty phase, the one known difference. Seeded: the same run
// every time.
//
//   <build>/bench/pga_corpus_fuzz_bench
#include "data/models/pga_detailed/pga_details_model.h"

#include "core/utils/json_errors.h"
#include "pga_corpus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <random>

using namespace kestrevan;

namespace {

constexpr int kMutations = 100000;

QJsonValue strangeValue(std::mt19937 &random)
{
    static const QJsonValue values[] = {
        QJsonValue(QJsonValue::Null), QJsonValue(QStringLiteral("Empty")), QJsonValue(3), QJsonValue(-0.4),
        QJsonValue(1e30), QJsonValue(true), QJsonValue(QJsonArray{}), QJsonValue(QJsonObject{}),
        QJsonValue(QJsonArray{1, QStringLiteral("2"), QJsonValue::Null}),
        QJsonValue(QJsonObject{{QStringLiteral("Empty"), 1}}),
        QJsonValue(QJsonObject{{QStringLiteral("error"), QStringLiteral("x")}}),
        QJsonValue(QStringLiteral("pos 4")), QJsonValue(QStringLiteral("76561198012345678")),
    };
    return values[random() % std::size(values)];
}

// `value` with one member somewhere below it (or itself) replaced.
QJsonValue mutated(const QJsonValue &value, std::mt19937 &random)
{
    const bool container = value.isObject() || value.isArray();
    const qsizetype size = value.isObject() ? value.toObject().size() : value.isArray() ? value.toArray().size() : 0;
    if (!container || size == 0 || random() % 5 == 0)
        return strangeValue(random);
    const qsizetype pick = qsizetype(random() % size);
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        array[pick] = mutated(array.at(pick), random);
        return array;
    }
    QJsonObject object = value.toObject();
    const QString key = object.keys().at(pick);
    object.insert(key, mutated(object.value(key), random));
    return object;
}

QByteArray mutatedText(QByteArray text, std::mt19937 &random)
{
    switch (random() % 3) {
    case 0:
        for (int i = 0; i < 4; ++i)
            text[qsizetype(random() % text.size())] = char(random() % 128);
        return text;
    case 1:
        return text.left(qsizetype(random() % text.size()));
    default: {
        const qsizetype at = qsizetype(random() % text.size());
        return text.left(at) + text.mid(at, 40) + text.mid(at);
    }
    }
}

} // namespace

static void BM_PgaCorpusMutations(benchmark::State &state)
{
    QList<QByteArray> corpus;
    for (const QString &name : test::pga_corpus::validNames())
        corpus.append(test::pga_corpus::document(name));
    corpus.append(test::pga_corpus::document(QString::fromLatin1(test::pga_corpus::kMalformed)));

    for (auto _ : state) {
        std::mt19937 random(20240502);
        int records = 0, typeErrors = 0, formatErrors = 0, readBackDiffers = 0, failures = 0;
        for (int i = 0; i < kMutations; ++i) {
            const QByteArray &original = corpus.at(qsizetype(random() % corpus.size()));
            QByteArray text;
            if (random() % 4 == 0 && !original.isEmpty())
                text = mutatedText(original, random);
            else
                text = QJsonDocument(mutated(QJsonDocument::fromJson(original).object(), random).toObject())
                           .toJson(QJsonDocument::Compact);
            try {
                const PGADetailsModel record = parsePGADetailsForCompute(text);
                ++records;
                const PGADetailsModel again = parsePGADetailsForCompute(record.toJson().toJson());
                if (!(again == record)) {
                    ++readBackDiffers;
                    // After one trip through the cache the record must be stable.
                    if (!(parsePGADetailsForCompute(again.toJson().toJson()) == again))
                        ++failures;
                }
            } catch (const JsonTypeError &) {
                ++typeErrors;
            } catch (const JsonFormatError &) {
                ++formatErrors;
            } catch (...) {
                ++failures;
            }
        }
        state.counters["mutations"] = kMutations;
        state.counters["records"] = records;
        state.counters["type_errors"] = typeErrors;
        state.counters["format_errors"] = formatErrors;
        state.counters["read_back_differs"] = readBackDiffers;
        state.counters["failures"] = failures;
        if (failures > 0)
            state.SkipWithError("a mutation ended other than in a record or a parse error");
    }
}
BENCHMARK(BM_PgaCorpusMutations)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
