#pragma once

#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "data/models/coach_callouts.h"
#include "presentation/providers/change_notifier.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

// A built-in change waiting for the batch save: an override, or none for a reset to the default.
struct StagedOverride {
    QString key;
    std::optional<BuiltinOverride> value;

    bool isReset() const { return !value || value->isEmpty(); }
};

// The callouts editor's state: the user's rules as last loaded, built-in changes staged until
// the user saves them as a batch, and every write run through one path that reloads the rules
// afterwards and turns a failure into one text for the user. A change of the signed-in user
// forgets it all; answers that were asked for with the previous token are dropped.
class CoachCalloutsProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    // The outcome of a write: the text to show, or none on success.
    using WriteDone = std::function<void(const std::optional<QString> &error)>;

    static constexpr char kNotSignedIn[] = "Not signed in.";
    static constexpr char kLoadFailed[] = "Could not load your callouts. Please try again.";
    static constexpr char kSaveFailed[] = "Could not save your callout changes. Please try again.";
    static constexpr char kSavedNotRefreshed[] =
        "Saved, but the list could not be refreshed. Reopen the editor to see it.";

    // Without a datasource nothing is ever loaded or written.
    explicit CoachCalloutsProvider(std::unique_ptr<CoachCalloutsRemoteDatasource> datasource = {});
    ~CoachCalloutsProvider() override;

    // A different token: keeps it, forgets the rules and the staged changes. Neither loads nor
    // notifies.
    void updateAuth(const QString &token);
    // Loads the rules unless signed out, a load runs, or they are loaded and `force` is false.
    // `done` runs once this call's work is over.
    void loadRules(bool force = false, std::function<void()> done = {});

    const QString &token() const { return m_token; }
    const std::optional<CalloutRulesState> &state() const { return m_state; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }

    // Stages a change, or unstages it when it equals what is saved; notifies.
    void stageBuiltin(const QString &key, const std::optional<BuiltinOverride> &override);
    // The staged change for the key when there is one, else the saved override.
    std::optional<BuiltinOverride> effectiveOverride(const QString &key) const;
    bool isBuiltinPending(const QString &key) const;
    QList<StagedOverride> pendingBuiltins() const { return m_staged; }
    int pendingBuiltinCount() const { return int(m_staged.size()); }
    bool hasUnsavedChanges() const { return !m_staged.isEmpty(); }
    void discardPending();
    // Saves the staged changes in their order; clears them when all went through.
    void savePending(WriteDone done);

    void createCustomPrompt(const QString &text, const CalloutTrigger &trigger, const QStringList &roles, bool chime,
                            bool quietGate, WriteDone done);
    void updateCustomPrompt(const QString &id, const PromptChanges<CalloutTrigger> &changes, WriteDone done);
    void deleteCustomPrompt(const QString &id, WriteDone done);
    void createConditionalPrompt(const QStringList &roles, const QString &text, const ConditionalTrigger &trigger,
                                 std::optional<bool> chime, std::optional<bool> quietGate, WriteDone done);
    void updateConditionalPrompt(const QString &id, const PromptChanges<ConditionalTrigger> &changes,
                                 WriteDone done);
    void deleteConditionalPrompt(const QString &id, WriteDone done);
    // One request per entry, in order; the first failure ends the batch.
    void saveBuiltinOverrides(const QList<StagedOverride> &overrides, WriteDone done);

    // Whether `a` (a new value) and `b` (the saved one) stand for the same override.
    static bool sameOverride(const std::optional<BuiltinOverride> &a, const std::optional<BuiltinOverride> &b);

private:
    using Write = std::function<void(CoachCalloutsRemoteDatasource::Done done)>;

    // The common write path: the write, then a reload of the rules.
    void mutate(Write write, WriteDone done);
    // The batch from `index` on, with the token it started with.
    void saveFrom(const QString &token, const QList<StagedOverride> &overrides, qsizetype index,
                  CoachCalloutsRemoteDatasource::Done done);
    void finishWrite(const std::optional<QString> &outcome, const WriteDone &done);
    qsizetype stagedIndex(const QString &key) const;

    std::unique_ptr<CoachCalloutsRemoteDatasource> m_datasource;
    QString m_token;
    quint64 m_generation = 0; // advanced by every token change
    std::optional<CalloutRulesState> m_state;
    bool m_loading = false;
    bool m_saving = false;
    bool m_stale = false; // a write went through but its reload did not
    std::optional<QString> m_error;
    QList<StagedOverride> m_staged;
};

} // namespace kestrevan
