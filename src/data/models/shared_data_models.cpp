/*
 * Reads the common blocks of the shared datasets from JSON without throwing for a wrong type.
 * SharedDataVersion::fromJson is the outermost reader and calls those of the patch and the corpus,
 * while MetaSummary is read on its own. The optional blocks use an empty optional to say that the
 * block was not an object, which differs from a block that was there with unusable members.
 */
#include "data/models/shared_data_models.h"

#include "core/utils/date_formatter.h"
#include "core/utils/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace kestrevan {

namespace shared_data {

// The text is returned untrimmed, so one made of blanks counts as present. readTexts differs: it
// trims first and drops such an item.
std::optional<QString> readText(const QJsonValue &value)
{
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

QStringList readTexts(const QJsonValue &value)
{
    QStringList result;
    if (!value.isArray())
        return result;
    for (const QJsonValue item : value.toArray()) {
        if (!item.isString())
            continue;
        const QString text = item.toString().trimmed();
        if (!text.isEmpty())
            result.append(text);
    }
    return result;
}

} // namespace shared_data

namespace {

// The text form of any JSON value, for readers that parse whatever arrives.
QString datasetText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Writes the fewest digits that read back as the same double, so 0.1 becomes "0.1".
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    }
    return QString();
}

} // namespace

MetaSummary MetaSummary::fromJson(const QJsonValue &json)
{
    MetaSummary summary;
    if (!json.isObject())
        return summary;
    const QJsonObject object = json.toObject();
    summary.score = asDouble(object.value(QStringLiteral("score")));
    summary.rank = asInt(object.value(QStringLiteral("rank")));
    summary.of = asInt(object.value(QStringLiteral("of"))).value_or(0);
    // An explicit flag wins, even over a score that was read. Without a readable flag the score
    // decides: a score present gives false, a score missing gives true. This line must stay after
    // the one that sets the score.
    summary.insufficientData =
        asBool(object.value(QStringLiteral("insufficient_data"))).value_or(!summary.score.has_value());
    return summary;
}

std::optional<SharedDataPatch> SharedDataPatch::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    // Nothing inside the object is read; even {} counts as a patch.
    return SharedDataPatch{};
}

std::optional<SharedDataCorpus> SharedDataCorpus::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    SharedDataCorpus corpus;
    const QJsonValue shares = object.value(QStringLiteral("bracket_shares"));
    if (shares.isObject()) {
        const QJsonObject map = shares.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // Normalising can make two keys equal, such as "Archon" and " archon "; the insert
            // below then keeps the one iterated last.
            const QString key = it.key().trimmed().toLower();
            // Booleans are dropped here so that true cannot count as a share, whatever asDouble
            // makes of it.
            if (key.isEmpty() || it.value().isBool())
                continue;
            const auto share = asDouble(it.value());
            // Both ends are allowed, so 0 and 1 are kept. A share such as 1.2 is left out, not
            // clamped, and the other shares still count.
            if (!share || !std::isfinite(*share) || *share < 0.0 || *share > 1.0)
                continue;
            corpus.bracketShares.insert(key, *share);
        }
    }
    corpus.through = shared_data::readText(object.value(QStringLiteral("through")));
    return corpus;
}

SharedDataVersion SharedDataVersion::fromJson(const QJsonValue &json)
{
    SharedDataVersion version;
    if (!json.isObject())
        return version;
    const QJsonObject object = json.toObject();
    version.etag = shared_data::readText(object.value(QStringLiteral("etag")));
    const QJsonValue generated = object.value(QStringLiteral("generated_utc"));
    // An absent or null value leaves the time unset without asking the parser. Any other type is
    // turned into text first, so the parser alone decides what is a date.
    if (!generated.isUndefined() && !generated.isNull())
        version.generatedUtc = parseIsoDateTime(datasetText(generated));
    version.model = shared_data::readText(object.value(QStringLiteral("model")));
    version.vocab = shared_data::readText(object.value(QStringLiteral("vocab")));
    version.patch = SharedDataPatch::fromJson(object.value(QStringLiteral("patch")));
    version.corpus = SharedDataCorpus::fromJson(object.value(QStringLiteral("corpus")));
    return version;
}

} // namespace kestrevan
