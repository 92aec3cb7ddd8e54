/*
 * Turns the AI analysis of a match into structs and back into ordered JSON.
 * AiPhaseAnalysisModel::fromJson goes through the phases and hands each phase object to
 * AiPhase::fromJson, which in turn builds the key stat and the concern; toJson walks the same tree
 * in reverse. A JsonOrderIndex travels down beside the JSON and is narrowed with member() at each
 * step, so it must describe the same object as the one being read. Absent parts stay empty
 * optionals and lose their key on writing.
 */
#include "data/models/pga_detailed/ai_phase_analysis.h"

#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

namespace {

// The member as an object of type T, or absent when it is not an object.
template <typename T>
std::optional<T> optionalPart(const QJsonObject &json, const QString &key, const JsonOrderIndex &order)
{
    // A missing key ends up here like a value of the wrong type: both give nullopt. Only an object
    // reaches T::fromJson, together with the order index of that same member; passing the parent's
    // index instead would describe the wrong level. An error thrown inside T::fromJson is not
    // caught, so it ends the whole read.
    const auto object = pga::objectOrNothing(json.value(key));
    return object ? std::optional<T>(T::fromJson(*object, order.member(key))) : std::nullopt;
}

OrderedJsonArray textListJson(const QStringList &texts)
{
    // An empty list gives an empty array, so AiPhase::toJson can write both list keys without a
    // check.
    OrderedJsonArray array;
    for (const QString &text : texts)
        array.append(QJsonValue(text));
    return array;
}

// Maps a phase to the member that holds it, as a pointer to member. fromJson assigns through it
// and phase() reads through it, so both use one mapping and cannot disagree.
std::optional<AiPhase> AiPhaseAnalysisModel::*phaseMember(MatchPhase phase)
{
    switch (phase) {
    case MatchPhase::Minutes0To10:
        return &AiPhaseAnalysisModel::phase010;
    case MatchPhase::Minutes10To30:
        return &AiPhaseAnalysisModel::phase1030;
    case MatchPhase::Minutes30Plus:
        // The last phase leaves the switch and shares the final return, so the function returns a
        // member on every path.
        break;
    }
    return &AiPhaseAnalysisModel::phase30Plus;
}

// The key stat and the concern are three any-value texts each, read and written in this order.
template <typename T> struct TextField {
    QLatin1StringView key;
    QString T::*member;
};

// The row order is the order of the keys on writing, so moving a row changes the JSON. A new text
// needs a row here, or it is neither read nor written.
constexpr TextField<AiKeyStat> kKeyStatFields[] = {
    {QLatin1StringView("interpretation"), &AiKeyStat::interpretation},
    {QLatin1StringView("name"), &AiKeyStat::name},
    {QLatin1StringView("value"), &AiKeyStat::value},
};

constexpr TextField<AiConcern> kConcernFields[] = {
    {QLatin1StringView("name"), &AiConcern::name},
    {QLatin1StringView("value"), &AiConcern::value},
    {QLatin1StringView("note"), &AiConcern::note},
};

// N is deduced from the table, so a longer table needs no change here. T is default-constructed
// first and then filled row by row through the member pointers.
template <typename T, size_t N>
T readTextFields(const QJsonObject &json, const JsonOrderIndex &order, const TextField<T> (&fields)[N])
{
    T result;
    for (const TextField<T> &field : fields)
        result.*field.member = pga::readAnyText(json, field.key, order);
    return result;
}

template <typename T, size_t N>
OrderedJsonObject textFieldsJson(const T &value, const TextField<T> (&fields)[N])
{
    OrderedJsonObject json;
    for (const TextField<T> &field : fields)
        json.insert(field.key, value.*field.member);
    return json;
}

} // namespace

AiKeyStat AiKeyStat::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    return readTextFields<AiKeyStat>(json, order, kKeyStatFields);
}

OrderedJsonObject AiKeyStat::toJson() const
{
    return textFieldsJson(*this, kKeyStatFields);
}

AiConcern AiConcern::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    return readTextFields<AiConcern>(json, order, kConcernFields);
}

OrderedJsonObject AiConcern::toJson() const
{
    return textFieldsJson(*this, kConcernFields);
}

QStringList AiPhase::parseStringList(const QJsonValue &value, const JsonOrderIndex &order)
{
    QStringList texts;
    if (!value.isArray())
        return texts;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index must be the position in the source array, not in texts, because dropped
        // entries make the two drift apart. In ["a", "", "b"] the "b" is element 2 of the array
        // but becomes entry 1 of the result.
        const QString text = strict::anyValueText(array.at(i), order.isReal(i));
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

AiPhase AiPhase::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    const QString improve = QStringLiteral("areas_for_improvement");
    const QString didWellKey = QStringLiteral("did_well");
    AiPhase phase;
    // Each list gets the order index of its own array, while the any-value texts below take the
    // index of the whole phase along with their key.
    phase.areasForImprovement = parseStringList(json.value(improve), order.member(improve));
    phase.didWell = parseStringList(json.value(didWellKey), order.member(didWellKey));
    phase.keyStat = optionalPart<AiKeyStat>(json, QStringLiteral("key_stat"), order);
    phase.concern = optionalPart<AiConcern>(json, QStringLiteral("concern"), order);
    phase.score = pga::readReal(json, QStringLiteral("score"));
    phase.scoreJustification = pga::readAnyText(json, QStringLiteral("score_justification"), order);
    phase.scoreLogic = pga::readAnyText(json, QStringLiteral("score_logic"), order);
    return phase;
}

OrderedJsonObject AiPhase::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("areas_for_improvement"), textListJson(areasForImprovement));
    json.insert(QStringLiteral("did_well"), textListJson(didWell));
    // An absent part leaves its key out instead of writing null. Reading that output again gives
    // an absent part, so the round trip keeps the difference between absent and present with empty
    // texts.
    if (keyStat)
        json.insert(QStringLiteral("key_stat"), keyStat->toJson());
    if (concern)
        json.insert(QStringLiteral("concern"), concern->toJson());
    // The score is written even when it is 0, so the output does not show whether the source had
    // one.
    json.insert(QStringLiteral("score"), JsonDecimal::shortest(score));
    json.insert(QStringLiteral("score_justification"), scoreJustification);
    json.insert(QStringLiteral("score_logic"), scoreLogic);
    return json;
}

const AiPhaseAnalysisModel &AiPhaseAnalysisModel::empty()
{
    // Built once, on the first call, and shared by all callers afterwards. It is const because a
    // change through one reference would show up for everyone.
    static const AiPhaseAnalysisModel none;
    return none;
}

const std::optional<AiPhase> &AiPhaseAnalysisModel::phase(MatchPhase phase) const
{
    // The result refers into this object, so it must not outlive the model.
    return this->*phaseMember(phase);
}

AiPhaseAnalysisModel AiPhaseAnalysisModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    AiPhaseAnalysisModel analysis;
    // A phase's score of the wrong type throws out of this loop, and then no analysis is returned
    // at all, not even the phases already read.
    for (const MatchPhase phase : kMatchPhases)
        analysis.*phaseMember(phase) = optionalPart<AiPhase>(json, aiPhaseKey(phase), order);
    // This is the analysis's own "score_logic", beside the phases; each AiPhase reads a key of the
    // same name one level deeper.
    analysis.scoreLogic = pga::readAnyText(json, QStringLiteral("score_logic"), order);
    analysis.attemptCount = pga::readInt(json, QStringLiteral("attempt_count"));
    // "fallback" and "is_fallback" are two separate keys. Each is read and written on its own, and
    // neither is derived from the other.
    analysis.fallback = pga::readBool(json, QStringLiteral("fallback"));
    analysis.generatedAt = pga::readAnyText(json, QStringLiteral("generated_at"), order);
    analysis.generationStatus = pga::readAnyText(json, QStringLiteral("generation_status"), order);
    analysis.isFallback = pga::readBool(json, QStringLiteral("is_fallback"));
    analysis.lastAttemptAt = pga::readAnyText(json, QStringLiteral("last_attempt_at"), order);
    analysis.model = pga::readAnyText(json, QStringLiteral("model"), order);
    analysis.schemaVersion = pga::readInt(json, QStringLiteral("schema_version"));
    return analysis;
}

OrderedJsonObject AiPhaseAnalysisModel::toJson() const
{
    OrderedJsonObject json;
    for (const MatchPhase phase : kMatchPhases) {
        // Bound by reference, so the phase with its lists is not copied just to be written.
        if (const std::optional<AiPhase> &take = this->phase(phase))
            json.insert(aiPhaseKey(phase), take->toJson());
    }
    json.insert(QStringLiteral("score_logic"), scoreLogic);
    json.insert(QStringLiteral("attempt_count"), attemptCount);
    json.insert(QStringLiteral("fallback"), fallback);
    json.insert(QStringLiteral("generated_at"), generatedAt);
    json.insert(QStringLiteral("generation_status"), generationStatus);
    json.insert(QStringLiteral("is_fallback"), isFallback);
    json.insert(QStringLiteral("last_attempt_at"), lastAttemptAt);
    json.insert(QStringLiteral("model"), model);
    json.insert(QStringLiteral("schema_version"), schemaVersion);
    return json;
}

} // namespace kestrevan
