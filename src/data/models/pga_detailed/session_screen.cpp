/*
 * Reads and writes a block of benchmarked statistics by walking one table that pairs each JSON key
 * with a member of SessionScreen. Reading, writing, the key list and the lookup by key all use
 * that table, so they agree on names and order. Each statistic is a small object of two numbers
 * with its own reader and writer, and "metadata" is carried along as a raw object outside the
 * table.
 */
#include "data/models/pga_detailed/session_screen.h"

#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/strict_json.h"

namespace kestrevan {

namespace {

// Ties a JSON key to a pointer to member, so a loop can reach the field on whichever screen it is
// working on.
struct SessionStatField {
    QLatin1StringView key;
    BenchmarkStat SessionScreen::*member;
};

// The row order is the order of statKeys and of the written members. A new statistic needs a row
// here as well as a field: without the row it is neither read nor written, though the defaulted
// comparison still looks at it.
constexpr SessionStatField kSessionStats[] = {
    {QLatin1StringView("assists"), &SessionScreen::assists},
    {QLatin1StringView("death_participation"), &SessionScreen::deathParticipation},
    {QLatin1StringView("deaths"), &SessionScreen::deaths},
    {QLatin1StringView("denies"), &SessionScreen::denies},
    {QLatin1StringView("kill_participation"), &SessionScreen::killParticipation},
    {QLatin1StringView("kills"), &SessionScreen::kills},
    {QLatin1StringView("last_hits"), &SessionScreen::lastHits},
    {QLatin1StringView("net_worth"), &SessionScreen::netWorth},
    {QLatin1StringView("observer_wards_placed"), &SessionScreen::observerWardsPlaced},
    {QLatin1StringView("sentry_wards_placed"), &SessionScreen::sentryWardsPlaced},
    {QLatin1StringView("xpm"), &SessionScreen::xpm},
};

} // namespace

BenchmarkStat BenchmarkStat::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    BenchmarkStat stat;
    stat.benchmark = pga::readNumber(json, QStringLiteral("benchmark"), order);
    stat.raw = pga::readNumber(json, QStringLiteral("raw"), order);
    return stat;
}

OrderedJsonObject BenchmarkStat::toJson() const
{
    OrderedJsonObject json;
    benchmark.writeTo(json, QStringLiteral("benchmark"));
    raw.writeTo(json, QStringLiteral("raw"));
    return json;
}

const QStringList &SessionScreen::statKeys()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid; C++ makes this initialization run once even with several threads.
    static const QStringList keys = [] {
        QStringList list;
        for (const SessionStatField &field : kSessionStats)
            list.append(field.key);
        return list;
    }();
    return keys;
}

const BenchmarkStat *SessionScreen::stat(QStringView key) const
{
    // The match is exact, including letter case. The pointer handed out points into this screen
    // and must not outlive it.
    for (const SessionStatField &field : kSessionStats)
        if (field.key == key)
            return &(this->*field.member);
    return nullptr;
}

SessionScreen SessionScreen::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    SessionScreen screen;
    for (const SessionStatField &field : kSessionStats) {
        const QString key = field.key;
        // The nested order index is fetched under the same key as the object, so that each
        // statistic is read with the order information of its own members.
        screen.*field.member = BenchmarkStat::fromJson(pga::readObject(json, key), order.member(key));
    }
    screen.metadata = strict::optionalObject(json, QStringLiteral("metadata"));
    return screen;
}

OrderedJsonObject SessionScreen::toJson() const
{
    OrderedJsonObject json;
    for (const SessionStatField &field : kSessionStats)
        json.insert(field.key, (this->*field.member).toJson());
    // An absent "metadata" is written as null and not left out, so the key is present in the
    // output either way.
    json.insert(QStringLiteral("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue());
    return json;
}

} // namespace kestrevan
