/*
 * Reads the similar-heroes dataset of a role from the top down: the file reader calls the anchor
 * reader for each hero, which calls the candidate reader for each similar hero, which reads the
 * reasons and their entities. Only the file reader throws, when the outer shape is wrong. Below it
 * a reader returns none for an item it cannot use, and its caller leaves that item out and goes
 * on.
 */
#include "data/models/similar_heroes_models.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrevan {

namespace {

// Shared by anchors and candidates so that both accept the same ids. Zero is refused, which keeps
// it free as the default heroId of an unfilled struct.
std::optional<qint64> positiveHeroId(const QJsonObject &object)
{
    const auto id = asInt(object.value(QStringLiteral("hero_id")));
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

} // namespace

std::optional<ReasonEntity> ReasonEntity::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // Missing members do not drop the entity: {} gives one with two empty texts. Only a non-object
    // gives none.
    return ReasonEntity{shared_data::readText(object.value(QStringLiteral("key"))).value_or(QString()),
                        shared_data::readText(object.value(QStringLiteral("display"))).value_or(QString())};
}

std::optional<SimilarCandidate> SimilarCandidate::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // The id is the one member a candidate must have; the rest fall back to empty values or
    // defaults.
    const auto heroId = positiveHeroId(object);
    if (!heroId)
        return std::nullopt;
    SimilarCandidate candidate;
    candidate.heroId = *heroId;
    candidate.heroDisplay = shared_data::readText(object.value(QStringLiteral("hero_display"))).value_or(QString());
    candidate.reasons = shared_data::readTexts(object.value(QStringLiteral("reasons")));
    candidate.meta = MetaSummary::fromJson(object.value(QStringLiteral("meta")));
    const QJsonValue entities = object.value(QStringLiteral("reasons_entities"));
    if (entities.isArray()) {
        // Unreadable entities are left out, so a position in this list need not match the same
        // position in the reasons.
        for (const QJsonValue item : entities.toArray())
            if (auto entity = ReasonEntity::fromJson(item))
                candidate.reasonEntities.append(*entity);
    }
    return candidate;
}

// An anchor without a usable id is lost together with its similar heroes. An unreadable similar
// hero costs only itself, and an anchor whose "similar" is absent or not a list is kept with none.
std::optional<SimilarAnchor> SimilarAnchor::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto heroId = positiveHeroId(object);
    if (!heroId)
        return std::nullopt;
    SimilarAnchor anchor;
    anchor.heroId = *heroId;
    anchor.heroDisplay = shared_data::readText(object.value(QStringLiteral("hero_display"))).value_or(QString());
    anchor.meta = MetaSummary::fromJson(object.value(QStringLiteral("meta")));
    const QJsonValue similar = object.value(QStringLiteral("similar"));
    if (similar.isArray()) {
        for (const QJsonValue item : similar.toArray())
            if (auto candidate = SimilarCandidate::fromJson(item))
                anchor.similar.append(std::move(*candidate));
    }
    return anchor;
}

SimilarHeroesFile SimilarHeroesFile::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw JsonFormatError(QStringLiteral("similar is not an object"));
    const QJsonObject object = json.toObject();
    // The list must be there but may be empty: [] gives a file without anchors, while an absent
    // list throws.
    const QJsonValue heroes = object.value(QStringLiteral("heroes"));
    if (!heroes.isArray())
        throw JsonFormatError(QStringLiteral("similar has no heroes list"));

    SimilarHeroesFile file;
    // Version and schema are only stored here, with 0 and an empty text when unreadable; this
    // reader does not reject a file for either.
    file.contractVersion = asInt(object.value(QStringLiteral("contract_version"))).value_or(0);
    file.schema = shared_data::readText(object.value(QStringLiteral("schema"))).value_or(QString());
    file.roleName = shared_data::readText(object.value(QStringLiteral("role_name"))).value_or(QString());
    file.dataVersion = SharedDataVersion::fromJson(object.value(QStringLiteral("data_version")));
    // The map sorts by hero id, so the order of the heroes in the file is lost, unlike that of the
    // similar heroes inside an anchor.
    for (const QJsonValue item : heroes.toArray())
        if (auto anchor = SimilarAnchor::fromJson(item))
            file.anchors.insert(anchor->heroId, std::move(*anchor));
    return file;
}

} // namespace kestrevan
