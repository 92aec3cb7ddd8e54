#pragma once

#include "data/datasources/local/public_check_unlock_store.h"
#include "data/repositories/public_account_check_repository.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

namespace kestrevan::test {

// The public-account check held in the test's hand: each call waits until the test answers it.
class FakePublicCheckRepository final : public PublicAccountCheckRepository {
public:
    struct Call {
        QString steamId;
        bool refresh = false;
        QPointer<QObject> context;
        Done done;
    };

    void isProfilePublic(const QString &steamId, bool refresh, QObject *context, Done done) override
    {
        calls.append({steamId, refresh, context, std::move(done)});
    }

    // Answers the oldest open call; false when none is open.
    bool answer(const PlayerPublicAccountCheckResult &result)
    {
        for (Call &call : calls) {
            if (!call.done)
                continue;
            Done done = std::move(call.done);
            call.done = {};
            if (call.context)
                done(result);
            return true;
        }
        return false;
    }

    int openCalls() const
    {
        int open = 0;
        for (const Call &call : calls)
            open += call.done ? 1 : 0;
        return open;
    }

    QList<Call> calls;
};

// The unlock store in memory, as JSON texts like the real one keeps them.
class MemoryPublicCheckUnlockStore final : public PublicCheckUnlockStore {
public:
    std::optional<PublicCheckUnlock> read(const QString &steamId) const override
    {
        return steamId.isEmpty() || !unlocks.contains(steamId) ? std::nullopt
                                                               : PublicCheckUnlock::tryParse(unlocks.value(steamId));
    }
    void write(const QString &steamId, const PublicCheckUnlock &unlock) override
    {
        if (!steamId.isEmpty())
            unlocks.insert(steamId, unlock.toJsonText());
    }
    void remove(const QString &steamId) override { unlocks.remove(steamId); }
    std::optional<QDateTime> readRefreshAvailableAt(const QString &steamId) const override
    {
        return refreshAt.contains(steamId) ? std::optional<QDateTime>(refreshAt.value(steamId)) : std::nullopt;
    }
    void writeRefreshAvailableAt(const QString &steamId, const QDateTime &at) override
    {
        if (!steamId.isEmpty())
            refreshAt.insert(steamId, at.toUTC());
    }

    QHash<QString, QString> unlocks;
    QHash<QString, QDateTime> refreshAt;
};

} // namespace kestrevan::test
