#pragma once

#include "data/repositories/pga_detail_repository.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan::test {

// An analysis repository that records every fetch. With `script` set each fetch is answered with
// what it gives for the match id (none: held); otherwise the test answers each call by its index.
// Answers come on the caller's context on a later turn of the event loop, as the real one's do.
class ScriptedPGADetailRepository final : public PGADetailRepository {
public:
    struct Call {
        QString matchId;
        QString steamId;
        QPointer<QObject> context;
        Done done;
    };

    void fetchMatchAnalysis(const QString &matchId, const QString &steamId, QObject *context, Done done) override
    {
        calls.append({matchId, steamId, context, std::move(done)});
        if (script)
            if (std::optional<PGADetailResult> result = script(matchId))
                answer(calls.size() - 1, *result);
    }

    void answer(qsizetype call, PGADetailResult result)
    {
        const Call &held = calls.at(call);
        if (held.context)
            QMetaObject::invokeMethod(
                held.context.data(), [done = held.done, result] { done(result); }, Qt::QueuedConnection);
    }

    QStringList matchIds() const
    {
        QStringList ids;
        for (const Call &call : calls)
            ids.append(call.matchId);
        return ids;
    }

    std::function<std::optional<PGADetailResult>(const QString &matchId)> script;
    QList<Call> calls;
};

// A record with only what the provider reads of it.
inline PGADetailsModel pgaRecordWith(const QString &status, const QString &result = QStringLiteral("won"))
{
    PGADetailsModel record;
    record.status = status;
    record.heroSpecificInfo.result = result;
    return record;
}

} // namespace kestrevan::test
