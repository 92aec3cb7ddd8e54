/*
 * Keeps the callout rules loaded for the current token, with built-in changes staged on top of
 * them, and sends writes to the remote datasource. A lookup for a built-in key tries the staged
 * list first, then the loaded rules. Writes pass through mutate(), which sends the request,
 * fetches the rules again and ends in finishWrite(). Answers come back in callbacks, so a callback
 * compares the generation it captured with m_generation, which updateAuth() advances, before it
 * changes the rules or the staged list.
 */
#include "presentation/providers/coach_callouts_provider.h"

#include "core/errors/app_exception.h"

namespace kestrevan {

namespace {

using Done = CoachCalloutsRemoteDatasource::Done;

// The text a user sees for a failure: an AppException's own message, else `fallback` with the
// error logged under `what`.
QString textFor(const std::exception_ptr &error, const char *what, const char *fallback)
{
    QString detail;
    try {
        // Rethrowing is how the type behind the pointer is found. The pointer must not be null, so
        // callers test it first.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        // Returns before the log line below, so an AppException is not logged here.
        return e.message();
    } catch (const std::exception &e) {
        detail = QString::fromUtf8(e.what());
    } catch (...) {
        detail = QStringLiteral("unknown error");
    }
    // The technical detail goes only to the log; the user gets the fallback text.
    logCoachCallouts(QStringLiteral("[CoachCallouts] %1 failed: %2").arg(QLatin1String(what), detail));
    return QString::fromLatin1(fallback);
}

CoachCalloutsRemoteDatasource::IdDone ignoringId(Done done)
{
    // The create requests answer with an id as well, while mutate() expects a callback that takes
    // just the error. The id can be dropped because the rules are fetched again after the write.
    return [done = std::move(done)](const QString &, const std::exception_ptr &error) { done(error); };
}

} // namespace

CoachCalloutsProvider::CoachCalloutsProvider(std::unique_ptr<CoachCalloutsRemoteDatasource> datasource)
    : m_datasource(std::move(datasource))
{
}

CoachCalloutsProvider::~CoachCalloutsProvider() = default;

void CoachCalloutsProvider::updateAuth(const QString &token)
{
    // An unchanged token must leave the loaded rules and staged edits alone.
    if (token == m_token)
        return;
    m_token = token;
    // Requests already on their way captured the old number, so their answers no longer match.
    ++m_generation;
    m_state.reset();
    m_staged.clear();
    m_stale = false;
    // The previous user's load is dropped when it ends; the new user may load at once.
    m_loading = false;
}

void CoachCalloutsProvider::loadRules(bool force, std::function<void()> done)
{
    // After a save whose reload failed, m_stale is true, so even a call without `force` fetches
    // again although rules are held.
    const bool reload = force || !m_state || m_stale;
    // A running load is not doubled, not even with `force`.
    if (m_token.isEmpty() || m_loading || !reload || !m_datasource) {
        // Queued, so `done` runs from the event loop and not inside the caller's own call.
        if (done)
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    m_loading = true;
    m_error.reset();
    notifyListeners();
    const quint64 generation = m_generation;
    m_datasource->getRules(m_token, this,
                           [this, generation, done](const CalloutRulesState &state, const std::exception_ptr &error) {
                               // If the token changes while generation 1 loads, m_generation
                               // becomes 2 and this answer is skipped whole. That includes
                               // m_loading, which may by then belong to the new user's load.
                               if (generation == m_generation) {
                                   if (error) {
                                       // Rules from an earlier load stay in m_state, and m_stale
                                       // keeps its value.
                                       m_error = textFor(error, "loadRules", kLoadFailed);
                                   } else {
                                       m_state = state;
                                       m_stale = false;
                                   }
                                   m_loading = false;
                                   notifyListeners();
                               }
                               // Also runs for a dropped answer, since the caller may be waiting
                               // for it.
                               if (done)
                                   done();
                           });
}

qsizetype CoachCalloutsProvider::stagedIndex(const QString &key) const
{
    // stageBuiltin() keeps at most one entry per key, so the first match is the only one.
    for (qsizetype i = 0; i < m_staged.size(); ++i)
        if (m_staged[i].key == key)
            return i;
    return -1;
}

bool CoachCalloutsProvider::sameOverride(const std::optional<BuiltinOverride> &a,
                                         const std::optional<BuiltinOverride> &b)
{
    // No override and an empty one both mean the default, so they compare as equal.
    const bool aEmpty = !a || a->isEmpty();
    const bool bEmpty = !b || b->isEmpty();
    if (aEmpty || bEmpty)
        return aEmpty && bEmpty;
    // Both hold a value here; the empty cases returned above.
    return *a == *b;
}

void CoachCalloutsProvider::stageBuiltin(const QString &key, const std::optional<BuiltinOverride> &override)
{
    // Until rules are loaded nothing counts as saved, so staging a reset then leaves no entry.
    const std::optional<BuiltinOverride> saved = m_state ? m_state->savedOverride(key) : std::nullopt;
    const qsizetype at = stagedIndex(key);
    // With X saved, staging Y adds an entry and staging X again removes it, so the pending count
    // goes 0, 1, 0.
    if (sameOverride(override, saved)) {
        if (at >= 0)
            m_staged.removeAt(at);
    } else if (at >= 0) {
        m_staged[at].value = override; // keeps its place in the order
    } else {
        // A new key goes to the end; savePending() sends the entries in this order.
        m_staged.append({key, override});
    }
    notifyListeners();
}

std::optional<BuiltinOverride> CoachCalloutsProvider::effectiveOverride(const QString &key) const
{
    // A staged reset counts as well: its empty value is returned, not the saved override it is
    // about to remove.
    if (const qsizetype at = stagedIndex(key); at >= 0)
        return m_staged[at].value;
    return m_state ? m_state->savedOverride(key) : std::nullopt;
}

bool CoachCalloutsProvider::isBuiltinPending(const QString &key) const
{
    return stagedIndex(key) >= 0;
}

void CoachCalloutsProvider::discardPending()
{
    if (m_staged.isEmpty())
        return;
    m_staged.clear();
    notifyListeners();
}

void CoachCalloutsProvider::savePending(WriteDone done)
{
    // Nothing to send counts as success, reported through the event loop.
    if (m_staged.isEmpty()) {
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const quint64 generation = m_generation;
    saveBuiltinOverrides(m_staged, [this, generation, done](const std::optional<QString> &outcome) {
        // Every change went through, even when the list could not be refreshed afterwards.
        const bool saved = !outcome || *outcome == QLatin1String(kSavedNotRefreshed);
        // After any other failure the whole list stays staged. If the second of three entries
        // fails, the next save sends all three again, the first included. A token change has
        // already emptied the old list, so what is staged then belongs to the new user.
        if (saved && generation == m_generation && !m_staged.isEmpty()) {
            // Cleared before `done` runs, so the caller finds no pending changes.
            m_staged.clear();
            notifyListeners();
        }
        done(outcome);
    });
}

void CoachCalloutsProvider::saveBuiltinOverrides(const QList<StagedOverride> &overrides, WriteDone done)
{
    // mutate() calls this before it returns, so m_token is still the token it checked. The list is
    // captured by value because m_staged can change while the requests run.
    mutate([this, overrides](Done written) { saveFrom(m_token, overrides, 0, std::move(written)); },
           std::move(done));
}

void CoachCalloutsProvider::saveFrom(const QString &token, const QList<StagedOverride> &overrides, qsizetype index,
                                     Done done)
{
    // The end of the chain, reached at once for an empty list; a null error means success.
    if (index >= overrides.size())
        return done(nullptr);
    const StagedOverride &entry = overrides[index];
    // Requests run one after another, each sent from the answer to the one before. Three entries
    // use index 0, 1 and 2, and index 3 ends the batch. The callback holds its own copies of the
    // token and the list, as this call has returned by the time a later answer comes.
    Done next = [this, token, overrides, index, done](const std::exception_ptr &error) {
        if (error)
            return done(error); // the requests before it stay applied
        // Uses the token passed along, not m_token, so a change of user midway cannot send the
        // rest under another account.
        saveFrom(token, overrides, index + 1, done);
    };
    // isReset() is true when there is no value, so the dereference below always has one.
    if (entry.isReset())
        m_datasource->deleteBuiltinOverride(token, entry.key, this, std::move(next));
    else
        m_datasource->putBuiltinOverride(token, entry.key, *entry.value, this, std::move(next));
}

void CoachCalloutsProvider::mutate(Write write, WriteDone done)
{
    if (m_token.isEmpty() || !m_datasource) {
        // The missing token is named first, even when there is no datasource either. The text is a
        // static array, so the pointer stays valid until the queued call runs.
        const char *text = m_token.isEmpty() ? kNotSignedIn : kSaveFailed;
        QMetaObject::invokeMethod(this, [done, text] { done(QString::fromLatin1(text)); }, Qt::QueuedConnection);
        return;
    }
    // Stays true through both the write and the reload; finishWrite() lowers it.
    m_saving = true;
    notifyListeners();
    const quint64 generation = m_generation;
    const QString token = m_token;
    // Every way out of these callbacks goes through finishWrite(); without it the saving flag
    // would stay up and the caller would get no outcome.
    write([this, generation, token, done](const std::exception_ptr &error) {
        if (error)
            return finishWrite(textFor(error, "mutation", kSaveFailed), done);
        if (generation != m_generation)
            return finishWrite(std::nullopt, done); // saved for the previous user: nothing to reload
        m_datasource->getRules(token, this,
                               [this, generation, done](const CalloutRulesState &state, const std::exception_ptr &error) {
                                   // The user changed during the reload: these rules are the
                                   // previous user's and are dropped, but the write itself
                                   // succeeded.
                                   if (generation != m_generation)
                                       return finishWrite(std::nullopt, done);
                                   if (error) {
                                       textFor(error, "mutation", kSaveFailed); // logs it
                                       // A retry would repeat a write that went through.
                                       m_stale = true;
                                       // A text of its own, which savePending() recognises as a
                                       // successful save.
                                       return finishWrite(QString::fromLatin1(kSavedNotRefreshed), done);
                                   }
                                   m_state = state;
                                   m_stale = false;
                                   finishWrite(std::nullopt, done);
                               });
    });
}

void CoachCalloutsProvider::finishWrite(const std::optional<QString> &outcome, const WriteDone &done)
{
    // Lowered and announced before `done`, so the caller sees saving() as false and can start
    // another write.
    m_saving = false;
    notifyListeners();
    if (done)
        done(outcome);
}

void CoachCalloutsProvider::createCustomPrompt(const QString &text, const CalloutTrigger &trigger,
                                               const QStringList &roles, bool chime, bool quietGate, WriteDone done)
{
    mutate(
        [=, this](Done written) {
            // ignoringId() fits the plain error callback to this request's answer.
            m_datasource->createCustomPrompt(m_token, text, trigger, roles, chime, quietGate, this,
                                             ignoringId(std::move(written)));
        },
        std::move(done));
}

void CoachCalloutsProvider::updateCustomPrompt(const QString &id, const PromptChanges<CalloutTrigger> &changes,
                                               WriteDone done)
{
    // No adapter is needed here, because this request's callback carries just the error.
    mutate([=, this](Done written) { m_datasource->updateCustomPrompt(m_token, id, changes, this, std::move(written)); },
           std::move(done));
}

void CoachCalloutsProvider::deleteCustomPrompt(const QString &id, WriteDone done)
{
    mutate([=, this](Done written) { m_datasource->deleteCustomPrompt(m_token, id, this, std::move(written)); },
           std::move(done));
}

void CoachCalloutsProvider::createConditionalPrompt(const QStringList &roles, const QString &text,
                                                    const ConditionalTrigger &trigger, std::optional<bool> chime,
                                                    std::optional<bool> quietGate, WriteDone done)
{
    mutate(
        [=, this](Done written) {
            // The datasource takes the text and trigger ahead of the roles, unlike this method's
            // own parameters.
            m_datasource->createConditionalPrompt(m_token, text, trigger, roles, chime, quietGate, this,
                                                  ignoringId(std::move(written)));
        },
        std::move(done));
}

void CoachCalloutsProvider::updateConditionalPrompt(const QString &id,
                                                    const PromptChanges<ConditionalTrigger> &changes, WriteDone done)
{
    mutate(
        [=, this](Done written) {
            m_datasource->updateConditionalPrompt(m_token, id, changes, this, std::move(written));
        },
        std::move(done));
}

void CoachCalloutsProvider::deleteConditionalPrompt(const QString &id, WriteDone done)
{
    mutate([=, this](Done written) { m_datasource->deleteConditionalPrompt(m_token, id, this, std::move(written)); },
           std::move(done));
}

} // namespace kestrevan
