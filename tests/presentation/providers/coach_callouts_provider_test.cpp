/*
 * Drives the callouts provider through loads, staged built-in overrides and direct prompt writes,
 * with a fake backend answering the HTTP requests. A load fills the state that the staging tests
 * compare against, staged changes stay local until they are saved, and a successful write is
 * followed by a reload. The tests watch the provider's flags and change signal as well as the
 * backend's request log, which shows what was sent and in which order. Completions arrive through
 * the event loop, so the helpers wait for them before anything is checked.
 */
#include "../../data/datasources/remote/callouts_fakes.h"
#include "manual_clock.h"
#include "presentation/providers/coach_callouts_provider.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Puts a signed-in provider over the shared fakes. The provider member is initialised before the
// constructor body runs, so coachDown() takes effect after the provider exists but before any test
// loads.
class CoachCalloutsProviderTest : public CalloutsFakes {
protected:
    CoachCalloutsProviderTest() { coachDown(); }

    // An empty token gives a provider that is signed out.
    std::unique_ptr<CoachCalloutsProvider> makeProvider(const QString &token = kToken)
    {
        auto made = std::make_unique<CoachCalloutsProvider>(makeDatasource());
        made->updateAuth(token);
        return made;
    }

    // Returns once the completion has run, whether the provider loaded, skipped the load or
    // failed; callers check the outcome themselves.
    void loadAndWait(bool force = false)
    {
        bool done = false;
        provider->loadRules(force, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Runs one write and returns its error text, or nullopt for success.
    std::optional<QString> settle(const std::function<void(CoachCalloutsProvider::WriteDone)> &write)
    {
        // The outer optional says whether the completion ran, the inner one whether it carried an
        // error. Without the two levels a write that never answered would look like a success;
        // here it comes back as "<no answer>".
        std::optional<std::optional<QString>> outcome;
        write([&](const std::optional<QString> &error) { outcome = error; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or("<no answer>");
    }

    int rulesRequests() const { return int(backend.requests("GET", "/callouts/rules").size()); }

    std::unique_ptr<CoachCalloutsProvider> provider = makeProvider();
};

// Equal to the override that the loaded rules hold for "carry:saved", which the staging test
// relies on; for other keys it is a real change.
BuiltinOverride disabled()
{
    BuiltinOverride o;
    o.enabled = false;
    return o;
}

TEST_F(CoachCalloutsProviderTest, LoadsOnceAndOnlyWhenSignedIn)
{
    // Signed out, a load still calls its completion, but it sends nothing and leaves neither a
    // state nor an error.
    provider = makeProvider(QString());
    loadAndWait();
    EXPECT_FALSE(provider->loading());
    EXPECT_EQ(provider->error(), std::nullopt);
    EXPECT_EQ(provider->state(), std::nullopt);
    EXPECT_EQ(rulesRequests(), 0);

    provider->updateAuth(kToken);
    // Attached after updateAuth, so the count of 2 belongs to the load alone; the second call made
    // meanwhile adds no signal.
    QSignalSpy changes(provider.get(), &ChangeNotifier::changed);
    bool first = false;
    provider->loadRules(false, [&] { first = true; });
    EXPECT_TRUE(provider->loading());
    loadAndWait(); // joins nothing: returns at once while the first runs
    EXPECT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(rulesRequests(), 1);
    ASSERT_TRUE(provider->state());
    EXPECT_EQ(provider->state()->customPrompts.value(0).id, "p1");
    EXPECT_EQ(changes.count(), 2) << "once as it starts, once as it ends";

    loadAndWait();
    EXPECT_EQ(rulesRequests(), 1) << "loaded, not forced";
    // The loaded rules would satisfy a plain load, so the failure has to be provoked with a forced
    // one.
    backend.reply("GET", "/callouts/rules", HttpResponse::json(401, "{}"));
    loadAndWait(true);
    EXPECT_EQ(rulesRequests(), 2);
    EXPECT_EQ(provider->error(), "Session expired. Please sign in again.");
    EXPECT_TRUE(provider->state()) << "a failed load keeps what was loaded";

    backend.reply("GET", "/callouts/rules", FakeBackend::json(200, backendRules()));
    bool done = false;
    provider->loadRules(true, [&] { done = true; });
    // Checked before any waiting, which shows that the old error goes away inside the call and not
    // when the answer arrives.
    EXPECT_EQ(provider->error(), std::nullopt) << "a load clears the error as it starts";
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

// The answer is held back for 200 ms so that the change of user comes first. The completion of the
// old load still runs, but its rules must not appear under the new user.
TEST_F(CoachCalloutsProviderTest, ALoadThatEndsAfterTheUserChangedIsDropped)
{
    backend.reply("GET", "/callouts/rules",
                  [] {
                      HttpResponse slow = FakeBackend::json(200, backendRules());
                      slow.delay = 200ms;
                      return slow;
                  }());
    bool done = false;
    provider->loadRules(false, [&] { done = true; });
    provider->updateAuth(QStringLiteral("other-user-token-0123"));
    EXPECT_FALSE(provider->loading()) << "the new user may load at once";
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(provider->state(), std::nullopt);

    loadAndWait();
    ASSERT_TRUE(provider->state());
    // The last request must carry the new token, so the second load is really a request of its own
    // for the new user.
    EXPECT_EQ(backend.requests("GET", "/callouts/rules").last().header("X-API-Key"), "other-user-token-0123");
}

TEST_F(CoachCalloutsProviderTest, ABackendThatNeverAnswersFailsTheLoadAfterFifteenSeconds)
{
    // Declared before the override that refers to it: locals are destroyed in reverse order, so
    // the override ends while the clock still exists.
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    backend.stall("GET", "/callouts/rules");
    bool done = false;
    provider->loadRules(false, [&] { done = true; });
    // The clock may move only after the request is out, or the fifteen seconds could pass before
    // the wait has begun. 14999 ms leaves the load running and 1 ms more ends it.
    ASSERT_TRUE(waitUntil([&] { return rulesRequests() == 1; }));
    advanceSettling(clock, 14999ms);
    EXPECT_TRUE(provider->loading());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(provider->loading());
    EXPECT_EQ(provider->error(), "Could not load your callouts. Please try again.");
}

TEST_F(CoachCalloutsProviderTest, ACatalogCacheCutAtAnyByteNeverFailsALoad)
{
    // Compact output ends with the closing brace. The indented form adds a newline after it, so a
    // file cut by one byte would still be valid JSON and the expectation for that cut would be
    // wrong.
    const QByteArray full = QJsonDocument(coachCatalog(coachRules("disk_rule"))).toJson(QJsonDocument::Compact);
    // Runs from the empty file to the whole one, both included. Only the uncut file may supply
    // "disk_rule"; each shorter one must fall back to "backend_rule" without an error.
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        support.write(CoachCalloutsRemoteDatasourceImpl::kCatalogCacheFileName, full.left(cut));
        // A new provider for each cut, because one that has loaded would skip an unforced load and
        // never look at the new file.
        provider = makeProvider();
        loadAndWait();
        EXPECT_EQ(provider->error(), std::nullopt);
        ASSERT_TRUE(provider->state());
        EXPECT_EQ(provider->state()->rules.value(0).id, cut == full.size() ? "disk_rule" : "backend_rule");
    }
}

// A change is staged only if it differs from what is saved. For "plain", which has no saved
// override, nullopt and an empty override both mean a reset and so change nothing.
TEST_F(CoachCalloutsProviderTest, StagingTheSavedValuesOrAResetOfNothingStagesNothing)
{
    loadAndWait();
    QSignalSpy changes(provider.get(), &ChangeNotifier::changed);

    provider->stageBuiltin("carry:saved", disabled());
    provider->stageBuiltin("plain", std::nullopt);
    provider->stageBuiltin("plain", BuiltinOverride{});
    EXPECT_FALSE(provider->hasUnsavedChanges());
    EXPECT_EQ(changes.count(), 3) << "every stage notifies";

    BuiltinOverride moved;
    moved.atTimeSeconds = 300;
    provider->stageBuiltin("a", moved);
    provider->stageBuiltin("carry:saved", std::nullopt); // a reset of a saved override
    provider->stageBuiltin("b", moved);
    // Staging "a" again replaces 300 with 360 in the same entry. The order matters because saving
    // sends the entries in the order they were first staged.
    moved.atTimeSeconds = 360;
    provider->stageBuiltin("a", moved); // keeps its place
    QStringList keys;
    for (const StagedOverride &staged : provider->pendingBuiltins())
        keys << staged.key;
    EXPECT_EQ(keys, (QStringList{"a", "carry:saved", "b"}));
    EXPECT_EQ(provider->effectiveOverride("a")->atTimeSeconds, 360);
    EXPECT_EQ(provider->effectiveOverride("carry:saved"), std::nullopt) << "the staged reset";
    EXPECT_TRUE(provider->isBuiltinPending("carry:saved"));
    EXPECT_EQ(provider->pendingBuiltinCount(), 3);

    // Staging the saved value again removes the pending entry, which is how a user's change and
    // change back leave nothing to save.
    provider->stageBuiltin("carry:saved", disabled()); // back to the saved value
    EXPECT_FALSE(provider->isBuiltinPending("carry:saved"));
    EXPECT_EQ(provider->effectiveOverride("carry:saved"), disabled());

    provider->discardPending();
    EXPECT_FALSE(provider->hasUnsavedChanges());
    // The first discard had entries to drop; the count is taken after it so that only the second,
    // empty one is measured.
    const int before = changes.count();
    provider->discardPending();
    EXPECT_EQ(changes.count(), before) << "nothing to discard, nothing to tell";
}

// Saving stops at the first failed write and keeps the whole list, even "A", which the backend had
// already accepted. The next save therefore sends all three again, which makes four requests with
// the reload.
TEST_F(CoachCalloutsProviderTest, StagedChangesSaveInOrderAndAFailureKeepsThemAll)
{
    loadAndWait();
    backend.reply("PUT", "/callouts/rules/builtin/A", HttpResponse::json(200, "{}"));
    backend.reply("DELETE", "/callouts/rules/builtin/carry:saved", HttpResponse::json(400, R"({"message": "No B"})"));
    backend.reply("PUT", "/callouts/rules/builtin/C", HttpResponse::json(200, "{}"));
    provider->stageBuiltin("A", disabled());
    // An empty override is a reset, so it goes out as a DELETE while the other two are PUTs.
    provider->stageBuiltin("carry:saved", BuiltinOverride{});
    provider->stageBuiltin("C", disabled());
    // Clears the log of the first load, so the comparisons below see just what the save sent.
    backend.clearLog();

    EXPECT_EQ(settle([&](auto done) { provider->savePending(done); }), "No B");
    QList<QByteArray> sent;
    for (const HttpRequest &request : backend.requests())
        sent << request.method + ' ' + request.target;
    EXPECT_EQ(sent, (QList<QByteArray>{"PUT /callouts/rules/builtin/A", "DELETE /callouts/rules/builtin/carry:saved"}))
        << "no reload after a failure, and C is never sent";
    EXPECT_EQ(provider->pendingBuiltinCount(), 3);
    EXPECT_FALSE(provider->saving());

    backend.reply("DELETE", "/callouts/rules/builtin/carry:saved", HttpResponse::json(200, "{}"));
    backend.clearLog();
    EXPECT_EQ(settle([&](auto done) { provider->savePending(done); }), std::nullopt);
    EXPECT_EQ(backend.requests().size(), 4) << "three writes and the reload";
    EXPECT_FALSE(provider->hasUnsavedChanges());
    EXPECT_EQ(settle([&](auto done) { provider->savePending(done); }), std::nullopt);
    EXPECT_EQ(backend.requests().size(), 4) << "nothing staged, nothing sent";
}

TEST_F(CoachCalloutsProviderTest, WritesReloadAndReportOneTextForTheUser)
{
    loadAndWait();
    CalloutTrigger at;
    at.atTimeSeconds = 90;
    backend.reply("POST", "/callouts/rules/custom", HttpResponse::json(200, R"({"id": "p2"})"));
    bool sawSaving = false;
    // The saving flag is down again by the time settle() returns, so it is sampled on each change
    // signal and kept once seen.
    QObject::connect(provider.get(), &ChangeNotifier::changed, provider.get(), [&] { sawSaving |= provider->saving(); });
    EXPECT_EQ(settle([&](auto done) { provider->createCustomPrompt("Stack", at, {"all"}, false, false, done); }),
              std::nullopt);
    EXPECT_TRUE(sawSaving);
    EXPECT_FALSE(provider->saving());
    EXPECT_EQ(rulesRequests(), 2) << "the write reloads";

    struct Case {
        const char *name;
        HttpResponse reply;
        QString text;
    };
    // A 400 passes on the backend's own message, while 401 and 503 get fixed texts. The last row
    // has a good status but an array as its body, and this create call reports that as an error
    // too.
    const Case cases[] = {
        {"validation", HttpResponse::json(400, R"({"message": "Too long"})"), "Too long"},
        {"session", HttpResponse::json(401, "{}"), "Session expired. Please sign in again."},
        {"server", HttpResponse::text(503, "busy"), "Could not save your callout changes. Please try again."},
        {"shape", HttpResponse::json(200, "[]"), "Expected JSON object, got array"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.reply("POST", "/callouts/rules/conditional", c.reply);
        EXPECT_EQ(settle([&](auto done) {
                      provider->createConditionalPrompt({"mid"}, "Buy", ConditionalTrigger{}, std::nullopt, std::nullopt,
                                                        done);
                  }),
                  c.text);
    }
    // Still the first load and the reload after the one successful create; the four failures added
    // none.
    EXPECT_EQ(rulesRequests(), 2) << "a failed write does not reload";

    backend.reply("PUT", "/callouts/rules/custom/p1", HttpResponse::text(200, "not json at all"));
    PromptChanges<CalloutTrigger> changesToSend;
    // Only this field is set, so the update asks to change nothing but the enabled flag.
    changesToSend.enabled = false;
    EXPECT_EQ(settle([&](auto done) { provider->updateCustomPrompt("p1", changesToSend, done); }), std::nullopt)
        << "a write's reply is not read";
    backend.reply("DELETE", "/callouts/rules/conditional/c1", HttpResponse::json(200, "{}"));
    EXPECT_EQ(settle([&](auto done) { provider->deleteConditionalPrompt("c1", done); }), std::nullopt);
}

// The delete succeeds and only the reload fails, so the text must not suggest that the change was
// lost. The provider then treats its list as out of date: the next unforced load sends a request,
// and the one after that is skipped again.
TEST_F(CoachCalloutsProviderTest, AWriteWhoseReloadFailsSaysItSavedAndTheNextLoadReloads)
{
    loadAndWait();
    backend.reply("DELETE", "/callouts/rules/custom/p1", HttpResponse::json(200, "{}"));
    backend.reply("GET", "/callouts/rules", HttpResponse::text(500, "down"));
    EXPECT_EQ(settle([&](auto done) { provider->deleteCustomPrompt("p1", done); }),
              "Saved, but the list could not be refreshed. Reopen the editor to see it.");
    EXPECT_EQ(provider->state()->customPrompts.size(), 1) << "the old list stays until a load succeeds";

    // A reply without prompts, so an empty list afterwards proves that the new answer replaced the
    // old one.
    backend.reply("GET", "/callouts/rules", FakeBackend::json(200, QJsonObject{{"user_rules", QJsonObject{}}}));
    const int before = rulesRequests();
    loadAndWait(); // not forced
    EXPECT_EQ(rulesRequests(), before + 1);
    EXPECT_TRUE(provider->state()->customPrompts.isEmpty());
    loadAndWait();
    EXPECT_EQ(rulesRequests(), before + 1);
}

// Staging works without a token, but saving is refused before any request goes out, and the staged
// change stays for a later attempt.
TEST_F(CoachCalloutsProviderTest, WithoutATokenAWriteSendsNothing)
{
    provider->updateAuth(QString());
    EXPECT_EQ(settle([&](auto done) { provider->deleteCustomPrompt("p1", done); }), "Not signed in.");
    provider->stageBuiltin("A", disabled());
    EXPECT_EQ(settle([&](auto done) { provider->savePending(done); }), "Not signed in.");
    EXPECT_TRUE(provider->hasUnsavedChanges());
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_FALSE(provider->saving());
}

TEST_F(CoachCalloutsProviderTest, AChangeOfUserForgetsTheRulesAndTheStagedChanges)
{
    loadAndWait();
    provider->stageBuiltin("A", disabled());
    QSignalSpy changes(provider.get(), &ChangeNotifier::changed);
    // The same token again is no change of user, so the rules and the staged entry survive; the
    // empty token that follows drops both.
    provider->updateAuth(kToken);
    EXPECT_TRUE(provider->state());
    EXPECT_TRUE(provider->hasUnsavedChanges());
    provider->updateAuth(QString());
    EXPECT_EQ(provider->state(), std::nullopt);
    EXPECT_FALSE(provider->hasUnsavedChanges());
    EXPECT_EQ(changes.count(), 0) << "the tree tells the views";
}

} // namespace
