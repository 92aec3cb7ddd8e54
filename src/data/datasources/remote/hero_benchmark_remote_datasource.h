#pragma once

#include "core/network/network_sinks.h"
#include "data/models/role_insights/benchmark_summary.h"
#include "data/models/role_insights/role_insights_enums.h"

#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace kestrevan {

class HttpCall;
class HttpResult;

// How a benchmark file fetch ended: the loaded file (possibly empty), no file for this hero and
// role, or no answer from the bucket.
struct HeroBenchmarkOutcome {
    enum class Kind { loaded, noBenchmark, unreachable };

    static constexpr char kNoBenchmarkText[] = "No benchmark published for this hero and role yet.";
    static constexpr char kUnreachableText[] =
        "Couldn't reach the benchmark service. Check your connection and reopen this window.";

    Kind kind = Kind::unreachable;
    RiBenchmarkByDuration byDuration;

    // The failure text; empty for a loaded file.
    QString text() const;
};

// Fetches one hero's benchmark file for a bracket and role from the public benchmark bucket:
// "/<hero id>/<bracket>/<role>.json" under the bucket's current-week folder, without a key. The
// shared client's time limits and retries apply; nothing is cached or reported here.
class HeroBenchmarkRemoteDatasource {
public:
    using Done = std::function<void(const HeroBenchmarkOutcome &outcome)>;

    explicit HeroBenchmarkRemoteDatasource(NetworkSinks sinks = {});

    // `done` runs once on `context`'s thread, and not at all once `context` is gone. A hero id
    // below 1 or a bracket that is not one of the seven sends nothing and ends as no benchmark.
    QPointer<HttpCall> fetch(int heroId, const QString &bracket, RiRole role, QObject *context, Done done) const;

    // "/1/archon/carry.json", each part its own encoded segment.
    static QString pathFor(int heroId, const QString &bracket, RiRole role);
    static HeroBenchmarkOutcome outcomeOf(const HttpResult &result);
    // The loaded form of a decoded body; none unless it is an object holding an object under
    // "by_duration".
    static std::optional<RiBenchmarkByDuration> readFile(const QJsonValue &body);

private:
    NetworkSinks m_sinks;
};

} // namespace kestrevan
