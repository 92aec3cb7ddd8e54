#pragma once

#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"

#include <QHash>
#include <QSet>

namespace kestrevan {

// The settings screen's state. A later change brings its diagnostics repository; here it holds
// the token it was built with.
class SettingsProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    explicit SettingsProvider(const QString &token = {}) : m_token(token) {}

    // Rebuilds the diagnostics repository when the token changed.
    void updateAuth(const QString &token);

    QString token() const { return m_token; }
    int repositoryBuilds() const { return m_builds; }

private:
    QString m_token;
    int m_builds = 0;
};

// The post-game analysis detail. A later change brings its data stack; here it holds the inputs.
class PGADetailProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    PGADetailProvider() = default;

    // Rebuilds the data stack when the token or the Steam id changed.
    void updateAuth(const QString &token, const QString &steamId);

    QString token() const { return m_auth.token; }
    QString steamId() const { return m_auth.steamId; }
    int dataStackBuilds() const { return m_builds; }

private:
    AuthInputs m_auth;
    int m_builds = 0;
};

// The lessons' availability. A later change brings its datasource and polls; here it holds the
// inputs and what a change clears.
class LessonsProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    LessonsProvider() = default;

    // When the token or the Steam id changed: clears the availability results, cancels the polls
    // and rebuilds the datasource.
    void updateAuth(const QString &token, const QString &steamId);

    void setAvailability(const QString &matchId, bool available) { m_availability.insert(matchId, available); }
    void startPoll(const QString &matchId) { m_polls.insert(matchId); }
    int availabilityResults() const { return int(m_availability.size()); }
    int activePolls() const { return int(m_polls.size()); }
    QString token() const { return m_auth.token; }
    QString steamId() const { return m_auth.steamId; }
    int datasourceBuilds() const { return m_builds; }

private:
    AuthInputs m_auth;
    QHash<QString, bool> m_availability;
    QSet<QString> m_polls;
    int m_builds = 0;
};

} // namespace kestrevan
