/*
 * Turns a hero id, a bracket and a role into one GET, and reduces the reply to one of three
 * outcomes. `fetch` checks its input, takes the path from `pathFor` and hands the result to
 * `outcomeOf`, which relies on `readFile` to tell a usable body from an unusable one. Nothing is
 * kept between fetches except the sinks, from which each fetch builds its own client.
 */
#include "data/datasources/remote/hero_benchmark_remote_datasource.h"

#include "core/network/api_path.h"
#include "core/network/backend_http_client.h"
#include "data/models/role_insights/benchmark_brackets.h"

#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>

namespace kestrevan {

QString HeroBenchmarkOutcome::text() const
{
    switch (kind) {
    case Kind::loaded:
        return {};
    case Kind::noBenchmark:
        return QString::fromLatin1(kNoBenchmarkText);
    case Kind::unreachable:
        break;
    }
    return QString::fromLatin1(kUnreachableText);
}

HeroBenchmarkRemoteDatasource::HeroBenchmarkRemoteDatasource(NetworkSinks sinks) : m_sinks(std::move(sinks)) {}

QString HeroBenchmarkRemoteDatasource::pathFor(int heroId, const QString &bracket, RiRole role)
{
    return ApiPath()
        .segment(QString::number(heroId))
        .segment(bracket)
        .segment(RiRoleX::key(role) + QStringLiteral(".json"))
        .toString();
}

QPointer<HttpCall> HeroBenchmarkRemoteDatasource::fetch(int heroId, const QString &bracket, RiRole role,
                                                        QObject *context, Done done) const
{
    const bool knownBracket = std::any_of(kRiBenchmarkBrackets.begin(), kRiBenchmarkBrackets.end(),
                                          [&](const char *key) { return bracket == QLatin1String(key); });
    // The null returned here doesn't mean silence: with a context and a `done`, the outcome still
    // arrives through the queue.
    if (heroId < 1 || !knownBracket) {
        // Nothing that could name a file: answer like a missing one, on a later turn as a fetch would.
        if (context && done) {
            QMetaObject::invokeMethod(
                context, [done = std::move(done)] { done({HeroBenchmarkOutcome::Kind::noBenchmark, {}}); },
                Qt::QueuedConnection);
        }
        return nullptr;
    }
    const BackendHttpClient client = BackendHttpClient::benchmarkApi(m_sinks);
    return client.get(pathFor(heroId, bracket, role), context, [done = std::move(done)](const HttpResult &result) {
        if (done)
            done(outcomeOf(result));
    });
}

std::optional<RiBenchmarkByDuration> HeroBenchmarkRemoteDatasource::readFile(const QJsonValue &body)
{
    const QJsonValue byDuration = body.toObject().value(QLatin1String("by_duration"));
    // The lookup above may run before this check because `toObject()` on a non-object gives an
    // empty object.
    if (!body.isObject() || !byDuration.isObject())
        return std::nullopt;
    RiBenchmarkByDuration loaded;
    const QJsonObject buckets = byDuration.toObject();
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        // Entries that are not objects are dropped, so {"20": {...}, "25": null} loads one bucket.
        // An empty "by_duration" still counts as loaded.
        if (it.value().isObject())
            loaded.append({it.key(), it.value().toObject()});
    }
    return loaded;
}

HeroBenchmarkOutcome HeroBenchmarkRemoteDatasource::outcomeOf(const HttpResult &result)
{
    using Kind = HeroBenchmarkOutcome::Kind;
    if (result.isOk()) {
        if (std::optional<RiBenchmarkByDuration> loaded = readFile(result.response().data))
            return {Kind::loaded, *loaded};
        // The server did answer, so an unusable body is a missing benchmark, not an unreachable
        // service.
        return {Kind::noBenchmark, {}};
    }
    // An error without a status never equals 404, so it ends as unreachable, as a 500 does.
    if (result.error().statusCode() == 404)
        return {Kind::noBenchmark, {}};
    return {Kind::unreachable, {}};
}

} // namespace kestrevan
