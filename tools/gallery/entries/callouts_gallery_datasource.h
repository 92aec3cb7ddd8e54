/*
 * Gives the callouts editor a data source with no network behind it. The outcome and the JSON
 * state are fixed at construction, and only the rules load uses them, parsing the state anew on
 * every successful call. A load that answers does so before it returns, so its caller needs no
 * event-loop turn to get the data.
 */
#pragma once

#include "data/datasources/remote/coach_callouts_remote_datasource.h"

#include <QJsonObject>

#include <optional>

namespace kestrevan::gallery {

// The callouts editor's data for gallery pages: the rules load answers at once with a fixture
// state, never (loading), or with a failure; writes are never answered.
class CalloutsGalleryDatasource final : public CoachCalloutsRemoteDatasource {
public:
    enum class Load { Loaded, Loading, Failed };

    explicit CalloutsGalleryDatasource(Load load, QJsonObject state = {}) : m_load(load), m_state(std::move(state)) {}

    // Loading matches neither branch, so `done` is dropped uncalled; the other two values call it
    // exactly once.
    void getRules(const QString &, QObject *, RulesDone done) override
    {
        if (m_load == Load::Failed)
            done({}, std::make_exception_ptr(CalloutRequestError(QStringLiteral("no answer"))));
        if (m_load == Load::Loaded)
            done(CalloutRulesState::fromJson(m_state), {});
    }
    // This and the other writes drop their callback, so code waiting for a save to finish never
    // runs.
    void putBuiltinOverride(const QString &, const QString &, const BuiltinOverride &, QObject *, Done) override {}
    void deleteBuiltinOverride(const QString &, const QString &, QObject *, Done) override {}
    void createCustomPrompt(const QString &, const QString &, const CalloutTrigger &, const QStringList &, bool, bool,
                            QObject *, IdDone) override
    {
    }
    void updateCustomPrompt(const QString &, const QString &, const PromptChanges<CalloutTrigger> &, QObject *,
                            Done) override
    {
    }
    void deleteCustomPrompt(const QString &, const QString &, QObject *, Done) override {}
    void createConditionalPrompt(const QString &, const QString &, const ConditionalTrigger &, const QStringList &,
                                 std::optional<bool>, std::optional<bool>, QObject *, IdDone) override
    {
    }
    void updateConditionalPrompt(const QString &, const QString &, const PromptChanges<ConditionalTrigger> &,
                                 QObject *, Done) override
    {
    }
    void deleteConditionalPrompt(const QString &, const QString &, QObject *, Done) override {}

private:
    Load m_load;
    // Raw JSON in the form CalloutRulesState::fromJson() reads; it goes unused unless the load is
    // Loaded.
    QJsonObject m_state;
};

} // namespace kestrevan::gallery
