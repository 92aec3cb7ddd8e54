/*
 * Exercises the callouts client against a fake backend and a fake coach, checking which catalog it
 * ends up with, what it sends and how failures surface. A load asks the backend for the rules and
 * then the coach for its catalog, which can be replaced by a memory copy, a disk cache or the
 * backend's own catalog. Results arrive through callbacks, so the fixture's helpers turn a call
 * into a waited-for value, and describe() flattens the exception into a Failure that can be
 * compared whole. Tests that change process-wide state, such as endpoints or registered secrets,
 * put it back before their assertions, so that an early exit leaves nothing behind.
 */
#include "callouts_fakes.h"
#include "console_capture.h"
#include "core/errors/app_exception.h"
#include "core/network/backend_hosts.h"
#include "core/utils/json_errors.h"
#include "core/utils/secret_redactor.h"
#include "manual_clock.h"

#include <QFile>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// What an operation's failure was, as one comparable value.
struct Failure {
    QString kind;
    QString message;
    std::optional<QString> code;
    bool operator==(const Failure &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Failure. Without it a failed comparison would print the struct as raw bytes.
void PrintTo(const Failure &f, std::ostream *os)
{
    *os << f.kind.toStdString() << ": " << f.message.toStdString() << " (" << f.code.value_or("-").toStdString() << ")";
}

// Rethrows the stored exception so that the catch clauses can sort it by type. A null pointer,
// meaning success, gives nullopt. The first matching handler wins, so the specific kinds stand
// before AppException, and there is no catch-all: a further exception type that a callback may
// deliver needs its own handler here.
std::optional<Failure> describe(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorizedException &e) {
        return Failure{"Unauthorized", e.message(), e.code()};
    } catch (const ServerException &e) {
        return Failure{"Server", e.message(), e.code()};
    } catch (const AppException &e) {
        return Failure{"App", e.message(), e.code()};
    } catch (const CalloutRequestError &e) {
        return Failure{"Request", QString::fromUtf8(e.what()), std::nullopt};
    } catch (const JsonTypeError &e) {
        return Failure{"Type", e.message(), std::nullopt};
    } catch (const JsonFormatError &e) {
        return Failure{"Format", e.message(), std::nullopt};
    }
}

class CalloutsDatasourceTest : public CalloutsFakes {
protected:
    // load() fills one of the two: state on success, failure on error. Both stay empty if the
    // callback has not run.
    struct Loaded {
        std::optional<CalloutRulesState> state;
        std::optional<Failure> failure;
    };

    // Runs one load to its end. The wait is an EXPECT and not an ASSERT because a fatal assertion
    // returns without a value, which does not compile in a function that returns one.
    Loaded load()
    {
        bool done = false;
        Loaded loaded;
        datasource->getRules(kToken, &context, [&](const CalloutRulesState &state, const std::exception_ptr &error) {
            done = true;
            loaded.failure = describe(error);
            if (!error)
                loaded.state = state;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return loaded;
    }

    std::optional<Failure> deletePrompt(const QString &id = QStringLiteral("p1"))
    {
        // The outer optional tells whether the callback has run, the inner one whether it carried
        // a failure. Assigning an empty inner value still fills the outer, so a success ends the
        // wait too.
        std::optional<std::optional<Failure>> result;
        datasource->deleteCustomPrompt(kToken, id, &context,
                                       [&](const std::exception_ptr &error) { result = describe(error); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // A wait that ran out also yields nullopt, the same as a success, but the EXPECT above has
        // failed the test by then.
        return result.value_or(std::nullopt);
    }

    // The initializer runs after the CalloutsFakes base is constructed, so makeDatasource() can
    // rely on the base's members. Replacing the pointer within a test stands for a new run of the
    // client: the memory copy is gone while the files stay.
    std::unique_ptr<CoachCalloutsRemoteDatasourceImpl> datasource = makeDatasource();
};

// Keeps the order of the rules, so comparing with a list checks their order and number as well.
QStringList ruleIds(const CalloutRulesState &state)
{
    QStringList ids;
    for (const CatalogRule &rule : state.rules)
        ids << rule.id;
    return ids;
}

// With no coach answer, no memory copy and no cache file, the backend's own catalog is the last
// resort. The capabilities stay empty because the coach is their source.
TEST_F(CalloutsDatasourceTest, CoachDownWithNothingKeptLoadsTheBackendsCatalogWithoutCapabilities)
{
    coachDown();
    const Loaded loaded = load();
    ASSERT_TRUE(loaded.state) << ::testing::PrintToString(loaded.failure);
    EXPECT_EQ(ruleIds(*loaded.state), QStringList{"backend_rule"});
    // value(0) gives a default-constructed element when the list is empty, so a missing fact fails
    // the comparison instead of tripping an index check.
    EXPECT_EQ(loaded.state->factCatalog.facts.value(0).key, "backend.fact");
    EXPECT_TRUE(loaded.state->capabilities.isEmpty());
    EXPECT_EQ(loaded.state->customPrompts.value(0).text, "Stack");
    // The backend's catalog is used for this load but not saved, so a later run cannot mistake it
    // for the coach's.
    EXPECT_FALSE(QFile::exists(cacheFile()));
}

TEST_F(CalloutsDatasourceTest, TheCoachsCatalogWinsUnlessItsListsAreAllEmpty)
{
    // {"version": "2"} holds no list: the coach's catalog stands, even with no rules.
    coachAnswers(coachCatalog({{"version", "2"}}));
    Loaded loaded = load();
    ASSERT_TRUE(loaded.state);
    EXPECT_TRUE(loaded.state->rules.isEmpty());
    EXPECT_EQ(loaded.state->factCatalog.facts.value(0).key, "coach.fact");
    EXPECT_TRUE(loaded.state->supports("chime"));
    EXPECT_TRUE(loaded.state->supports("role_scoped"));
    EXPECT_FALSE(loaded.state->supports("quiet_gate"));

    // Here a list is present but empty, and the version is no list, so the rules come from the
    // backend. The choice concerns the catalog alone, not the capabilities.
    coachAnswers(coachCatalog({{"rules", QJsonArray()}, {"version", "3"}}));
    loaded = load();
    ASSERT_TRUE(loaded.state);
    EXPECT_EQ(ruleIds(*loaded.state), QStringList{"backend_rule"});
    EXPECT_TRUE(loaded.state->supports("chime")) << "the capabilities still come from the coach";

    // The backend's requests come first, each followed by one catalog request.
    EXPECT_EQ(backend.requests("GET", "/callouts/rules").size(), 2);
    // The fake coach has static storage and may hold requests from before this test, so the last
    // entry is checked and not the total.
    const QList<FakeCoachRequest> asked = s_bundle->recordedRequests();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().path, "/callout_catalog");
    EXPECT_EQ(asked.last().headers.value("x-kestrevan-coach-token").toString(), kControlToken);
}

// Gives the memory copy and the disk file different rules, so that the rule id in a result tells
// which source was used: coach_rule for memory, disk_rule for disk.
TEST_F(CalloutsDatasourceTest, AFailedCoachAnswerFallsBackToTheMemoryCopyThenTheDiskCache)
{
    const QJsonObject good = coachCatalog(coachRules("coach_rule"));
    coachAnswers(good);
    ASSERT_TRUE(load().state);
    EXPECT_EQ(datasource->memoryCopy(), good);
    QFile cache(cacheFile());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object(), good) << "the whole reply, its status included";
    cache.close();
    // Overwrites the cache behind the client's back. From here on the memory copy and the file
    // disagree.
    support.write(CoachCalloutsRemoteDatasourceImpl::kCatalogCacheFileName,
                  QJsonDocument(coachCatalog(coachRules("disk_rule"))).toJson());

    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    // The order matters at the end: "coach down" comes last, and the load by the new client below
    // relies on the coach still being down.
    const Case failures[] = {
        {"status error", [this] { coachAnswers({{"status", "error"}, {"catalog", coachRules("bad")}}); }},
        {"status 500", [this] { coachAnswers(coachCatalog(coachRules("bad")), 500); }},
        {"not JSON", [] { s_bundle->setAnswer(QStringLiteral("GET /callout_catalog"), 200, "{not json"); }},
        {"coach down", [this] { coachDown(); }},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Loaded loaded = load();
        ASSERT_TRUE(loaded.state);
        EXPECT_EQ(ruleIds(*loaded.state), QStringList{"coach_rule"}) << "the memory copy";
        EXPECT_TRUE(loaded.state->supports("chime"));
        // Still finding disk_rule proves two things: a refused answer is not stored, and falling
        // back to the memory copy does not write that copy out again.
        EXPECT_EQ(QJsonDocument::fromJson(support.read(CoachCalloutsRemoteDatasourceImpl::kCatalogCacheFileName))
                      .object()
                      .value("catalog"),
                  QJsonValue(coachRules("disk_rule")))
            << "the cache file is not rewritten";
    }

    // A new client (the next run) with the coach down reads the disk cache.
    datasource = makeDatasource();
    const Loaded next = load();
    ASSERT_TRUE(next.state);
    EXPECT_EQ(ruleIds(*next.state), QStringList{"disk_rule"});
}

// Pins both time-outs to the millisecond by stopping one short of the limit and then adding the
// last one. The datasource already exists when the clock is overridden, so the override has to
// reach the timers it starts afterwards.
TEST_F(CalloutsDatasourceTest, AStalledCoachGivesUpAfterThreeSecondsAndABackendAfterFifteen)
{
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    s_bundle->stallAnswer(QStringLiteral("GET /callout_catalog"));
    ConsoleCapture console;
    // Taken as a baseline because the fake coach may have recorded requests already.
    const qsizetype asked = s_bundle->recordedRequests().size();
    std::optional<Loaded> loaded;
    datasource->getRules(kToken, &context, [&](const CalloutRulesState &state, const std::exception_ptr &error) {
        loaded = Loaded{error ? std::nullopt : std::optional(state), describe(error)};
    });
    // The catalog request follows the backend's answer, so its time-out is not running yet when
    // getRules returns. Moving the clock before the coach has the request would use up time that
    // the timer never sees.
    ASSERT_TRUE(waitUntil([&] { return s_bundle->recordedRequests().size() > asked; }));
    advanceSettling(clock, 2999ms);
    EXPECT_FALSE(loaded);
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(loaded->state);
    EXPECT_EQ(ruleIds(*loaded->state), QStringList{"backend_rule"});
    EXPECT_TRUE(console.text().contains("[CoachCallouts] local /callout_catalog unavailable: ")) << console.text().toStdString();

    backend.stall("GET", "/callouts/rules");
    // Without the reset the first load's result would satisfy the wait further down at once.
    loaded.reset();
    datasource->getRules(kToken, &context, [&](const CalloutRulesState &, const std::exception_ptr &error) {
        // The state is dropped on purpose. An unexpected success would leave both members empty,
        // and the kind check at the end would then fail on an empty string.
        loaded = Loaded{std::nullopt, describe(error)};
    });
    // Two, because the first load already made one backend request.
    ASSERT_TRUE(waitUntil([&] { return backend.requests("GET", "/callouts/rules").size() == 2; }));
    advanceSettling(clock, 14999ms);
    EXPECT_FALSE(loaded);
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(loaded->failure.value_or(Failure{}).kind, "Request") << "a time-out is no AppException";
}

// Checks how a status and body turn into a Failure. Of the statuses tried, 200 alone is a success,
// with or without a body, and 201 is refused. A 400 passes on a non-empty message with the code
// VALIDATION; an empty or unreadable one gives the generic text and HTTP_400. A 401 ignores the
// server's message and carries no code.
TEST_F(CalloutsDatasourceTest, RefusedRepliesMapToTheirMessagesAndCodes)
{
    const QString generic = CoachCalloutsRemoteDatasourceImpl::kGenericSaveError;
    struct Case {
        const char *name;
        HttpResponse reply;
        std::optional<Failure> failure;
    };
    const Case cases[] = {
        {"200", HttpResponse::json(200, "{}"), std::nullopt},
        {"200 without a body", HttpResponse::text(200, ""), std::nullopt},
        {"400 with a message", HttpResponse::json(400, R"({"message": "Text too long"})"),
         Failure{"Server", "Text too long", "VALIDATION"}},
        {"400 with an empty message", HttpResponse::json(400, R"({"message": ""})"),
         Failure{"Server", generic, "HTTP_400"}},
        {"400 not JSON", HttpResponse::text(400, "Bad Request"), Failure{"Server", generic, "HTTP_400"}},
        {"401", HttpResponse::json(401, R"({"message": "nope"})"),
         Failure{"Unauthorized", "Session expired. Please sign in again.", std::nullopt}},
        {"201 is no success", HttpResponse::json(201, "{}"), Failure{"Server", generic, "HTTP_201"}},
        {"500", HttpResponse::text(500, "boom"), Failure{"Server", generic, "HTTP_500"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.reply("DELETE", "/callouts/rules/custom/p1", c.reply);
        EXPECT_EQ(deletePrompt(), c.failure);
    }

    // Replies that arrive with status 200 but have the wrong shape. A top-level value that is no
    // object is named by its type, and a field that is absent, here the prompt's id, is reported
    // as null.
    const std::pair<const char *, std::optional<Failure>> loads[] = {
        {"[1]", Failure{"Server", "Expected JSON object, got array", "BAD_RESPONSE_SHAPE"}},
        {"\"text\"", Failure{"Server", "Expected JSON object, got string", "BAD_RESPONSE_SHAPE"}},
        {R"({"user_rules": {"custom_prompts": [{"text": "no id"}]}})",
         Failure{"Type", "\"id\" must be a string, got null", std::nullopt}},
    };
    for (const auto &[body, failure] : loads) {
        SCOPED_TRACE(body);
        backend.reply("GET", "/callouts/rules", HttpResponse::json(200, body));
        EXPECT_EQ(load().failure, failure);
    }
    backend.reply("GET", "/callouts/rules", HttpResponse::text(200, "<html>"));
    // Compares the kind alone, leaving the wording of the parse error open.
    EXPECT_EQ(load().failure.value_or(Failure{}).kind, "Format");
}

// Each expected pair is the id handed to the callback and the kind of failure, if one came. A
// reply without an id, or with a null one, still counts as a created prompt and gives an empty id,
// so callers cannot take an empty id for an error.
TEST_F(CalloutsDatasourceTest, ACreateAnswersTheReplysIdOrNothing)
{
    const std::pair<const char *, std::pair<QString, std::optional<QString>>> cases[] = {
        {R"({"id": "new-1"})", {"new-1", std::nullopt}},
        {R"({"ok": true})", {"", std::nullopt}},
        {R"({"id": null})", {"", std::nullopt}},
        {R"({"id": 7})", {"", "Type"}},
        {"[]", {"", "Server"}},
    };
    for (const auto &[body, expected] : cases) {
        SCOPED_TRACE(body);
        backend.reply("POST", "/callouts/rules/custom", HttpResponse::json(200, body));
        std::optional<std::pair<QString, std::optional<QString>>> got;
        CalloutTrigger trigger;
        trigger.atTimeSeconds = 600;
        datasource->createCustomPrompt(kToken, "Stack", trigger, {"mid"}, true, false, &context,
                                       [&](const QString &id, const std::exception_ptr &error) {
                                           const auto failure = describe(error);
                                           got = {id, failure ? std::optional(failure->kind) : std::nullopt};
                                       });
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, expected);
    }
}

// Holds three lists in step: targets, calls and the backend's log share one order, so entry i of
// each describes the same request. A new call needs its target at the same position.
TEST_F(CalloutsDatasourceTest, RequestsCarryTheirHeadersKeysAndBodiesInOrder)
{
    // Keys and ids are percent-encoded into a single path segment: "a/b?c" becomes a%2Fb%3Fc and
    // "c 1" becomes c%201. The colon differs by route: a builtin key keeps it, as in
    // carry:ward_check, while the custom id "id:1" is sent as id%3A1.
    const QList<std::pair<QByteArray, QByteArray>> targets = {
        {"PUT", "/callouts/rules/builtin/a%2Fb%3Fc"},       {"DELETE", "/callouts/rules/builtin/carry:ward_check"},
        {"PUT", "/callouts/rules/custom/id%3A1"},           {"POST", "/callouts/rules/conditional"},
        {"PUT", "/callouts/rules/conditional/c%201"},       {"DELETE", "/callouts/rules/conditional/c1"},
    };
    for (const auto &[method, path] : targets)
        backend.reply(method, path, HttpResponse::json(200, "{}"));
    std::vector<std::function<void(CoachCalloutsRemoteDatasource::Done)>> calls;
    // Creating a prompt answers with an id and an error, the other calls with an error alone. This
    // adapter drops the id so that the create fits the same list.
    const auto ignore = [](CoachCalloutsRemoteDatasource::Done done) {
        return [done](const QString &, const std::exception_ptr &error) { done(error); };
    };
    BuiltinOverride fields;
    fields.text = "Ward up";
    fields.enabled = true;
    fields.atTimeSeconds = 300;
    PromptChanges<CalloutTrigger> custom;
    custom.quietGate = false;
    custom.roles = QStringList{"carry"};
    custom.text = "Pull";
    PromptChanges<ConditionalTrigger> conditional;
    conditional.enabled = false;
    ConditionalTrigger trigger;
    trigger.all = {RuleCondition{"player.gold", "gte", 2000}};
    calls.push_back([&](auto done) { datasource->putBuiltinOverride(kToken, "a/b?c", fields, &context, done); });
    calls.push_back([&](auto done) { datasource->deleteBuiltinOverride(kToken, "carry:ward_check", &context, done); });
    calls.push_back([&](auto done) { datasource->updateCustomPrompt(kToken, "id:1", custom, &context, done); });
    calls.push_back([&](auto done) {
        datasource->createConditionalPrompt(kToken, "Buy", trigger, {"all"}, std::nullopt, true, &context, ignore(done));
    });
    calls.push_back([&](auto done) { datasource->updateConditionalPrompt(kToken, "c 1", conditional, &context, done); });
    calls.push_back([&](auto done) { datasource->deleteConditionalPrompt(kToken, "c1", &context, done); });
    // Waits for one call to finish before starting the next; otherwise the order of the log would
    // not be settled. The calls capture the locals above by reference, so they have to run within
    // this scope.
    for (const auto &call : calls) {
        bool done = false;
        call([&](const std::exception_ptr &error) {
            EXPECT_FALSE(error);
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    const QList<HttpRequest> log = backend.requests();
    ASSERT_EQ(log.size(), 6);
    for (int i = 0; i < log.size(); ++i) {
        EXPECT_EQ(std::pair(log[i].method, log[i].target), targets[i]);
        // Collects just the three headers under test, in the order they were sent, so others may
        // be present. A duplicate of one of the three would show up as a longer list.
        QByteArrayList names;
        for (const auto &[name, value] : log[i].headers)
            if (name == "X-API-Key" || name == "Content-Type" || name == "Accept")
                names << name;
        EXPECT_EQ(names, (QByteArrayList{"X-API-Key", "Content-Type", "Accept"}));
        EXPECT_EQ(log[i].header("X-API-Key"), kToken);
        EXPECT_EQ(log[i].header("Accept"), "application/json");
    }
    // Bodies are compared as raw bytes, which pins the key order. An override's keys come out
    // alphabetically, while a prompt's come as text, roles, quiet_gate, although the test sets
    // those fields in the reverse order. Fields left unset do not appear.
    EXPECT_EQ(log[0].body, R"({"at_time_seconds":300,"enabled":true,"text":"Ward up"})");
    // A DELETE has no body, although the loop above expects a Content-Type header on it too.
    EXPECT_TRUE(log[1].body.isEmpty());
    EXPECT_EQ(log[2].body, R"({"text":"Pull","roles":["carry"],"quiet_gate":false})");
    // The trigger was given nothing but its condition, so the other timing fields show their
    // defaults written out, with an open end sent as null. The argument passed as nullopt leaves
    // no key at all.
    EXPECT_EQ(log[3].body, R"({"text":"Buy","trigger":{"type":"condition","when":{"all":[{"fact":"player.gold",)"
                           R"("op":"gte","value":2000}]},"rearm_seconds":120,"max_fires_per_match":5,)"
                           R"("duration_seconds":0,"active_window":{"from_seconds":0,"to_seconds":null}},)"
                           R"("roles":["all"],"quiet_gate":true})");
    EXPECT_EQ(log[4].body, R"({"enabled":false})");
}

// Percent-encoding cannot rescue these values: dots are unreserved characters, so "." and ".."
// would be resolved as path steps, and an empty id would address the parent path. The refusal
// reaches the callback as a plain App failure without a code.
TEST_F(CalloutsDatasourceTest, AKeyOrIdThatCannotBeAPathSegmentIsRefusedBeforeAnyRequest)
{
    for (const char *key : {"", ".", ".."}) {
        SCOPED_TRACE(key);
        std::optional<std::optional<Failure>> result;
        datasource->deleteBuiltinOverride(kToken, key, &context,
                                          [&](const std::exception_ptr &error) { result = describe(error); });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, (Failure{"App", CoachCalloutsRemoteDatasourceImpl::kGenericSaveError, std::nullopt}));
        EXPECT_EQ(deletePrompt(key), (Failure{"App", CoachCalloutsRemoteDatasourceImpl::kGenericSaveError, std::nullopt}));
    }
    // Checked after the loop, so it covers the builtin and the custom route for the three values.
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(CalloutsDatasourceTest, HeadersLeadWithTheClientIdentityForTheBackendHost)
{
    BackendEndpoints endpoints = BackendEndpoints::builtIn();
    endpoints.backendApi = QStringLiteral("https://api.callouts.example");
    BackendEndpoints::setForTesting(endpoints);
    setKestrevanBackendHostsForTesting(QSet<QString>{"api.callouts.example"});
    const kestrevan::HttpHeaders headers = CoachCalloutsRemoteDatasourceImpl::headers(kToken);
    // Both overrides are undone before the first assertion, because a failing ASSERT leaves the
    // test at once. The last check also needs the loopback endpoint back in place.
    setKestrevanBackendHostsForTesting(std::nullopt);
    BackendEndpoints::setForTesting(backend.endpoints());

    QByteArrayList names;
    for (const auto &[name, value] : headers.entries())
        names << name;
    // Two identity headers plus three request headers make five. With fewer, the slices from the
    // front and the back would overlap.
    ASSERT_GE(names.size(), 5);
    EXPECT_EQ(names.mid(0, 2), (QByteArrayList{"User-Agent", "X-Kestrevan-Client"}));
    EXPECT_EQ(names.mid(names.size() - 3), (QByteArrayList{"X-API-Key", "Content-Type", "Accept"}));
    EXPECT_EQ(CoachCalloutsRemoteDatasourceImpl::headers(kToken).size(), 3) << "a loopback host gets no identity";
}

// The secret stands near the start of the body, far before the cut at 512 characters, so its
// absence shows redaction and not mere shortening. The limit covers the whole line, prefix
// included.
TEST_F(CalloutsDatasourceTest, LogLinesAreRedactedAndCut)
{
    SecretRedactor::registerSecret(QStringLiteral("backend-secret-value"));
    backend.reply("DELETE", "/callouts/rules/custom/p1",
                  HttpResponse::text(500, "leaked backend-secret-value " + QByteArray(2000, 'x')));
    ConsoleCapture console;
    deletePrompt();
    // The list of secrets is process-wide, so it is emptied before an assertion can end the test.
    SecretRedactor::clearSecrets();
    const QStringList lines = console.lines().filter("[CoachCallouts] HTTP 500: ");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains("backend-secret-value"));
    EXPECT_EQ(lines[0].size(), 512);
}

} // namespace
