/*
 * Runs whole sign-ins against a fake backend and checks what each answer leaves behind: the
 * provider's state, message and flags, the stored signup-complete flag and the saved session. A
 * table drives the signup answers through one parameterised test, and separate tests cover the
 * consent lookup made during the same sign-in. Replies are scripted before the sign-in starts,
 * since they take the place of the fixture's defaults for the same path. Time limits are reached
 * by moving the manual clock, and the last test calls the message builder directly.
 */
#include "auth_test_fixture.h"

#include "presentation/providers/sign_in_values.h"

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Sign-in reaches the signup check; each row is one answer of "/signup" and what the user ends with.
struct SignupRow {
    const char *name;
    std::function<void(FakeBackend &)> script;
    bool registeredBefore = false; // the account's signup-complete flag is already set
    bool timesOut = false;         // the answer never comes: the receive time-out ends the request
    AuthState state;
    // A function rather than a fixed text, because the quota rows name a time that depends on the
    // clock when the test runs.
    std::function<QString(const QDateTime &now)> message; // empty: no message
    bool accepted = false;
    bool quotaRefused = false;
    bool completeAfter = false;
    bool sessionSaved = false;
};

// The body is an empty object, so the status code alone decides the outcome of a row.
HttpResponse statusResponse(int code)
{
    return FakeBackend::json(code, QJsonObject{});
}

QString hhmm(const QDateTime &utc)
{
    return utc.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// Taking the next local date keeps the expected text at "00:30 tomorrow" whatever the hour of the
// run. The result is in UTC so that its ISO form ends in "Z" and names one exact instant; a local
// QDateTime would be written without an offset.
QDateTime tomorrowAt0030(const QDateTime &now)
{
    return QDateTime(now.toLocalTime().date().addDays(1), QTime(0, 30)).toUTC();
}

const QString kBusy = QStringLiteral("Our servers are temporarily busy. Please try again in a moment.");

// The values are positional: name, script, registeredBefore, timesOut, state, message, accepted,
// quotaRefused, completeAfter, sessionSaved. A bool added in the middle of the struct would shift
// the later ones without a compile error. The 201 and 409 rows differ only in accepted: both
// complete the signup and save the session, but only 201 counts as a new signup.
std::vector<SignupRow> signupRows()
{
    return {
        {"Created201", [](FakeBackend &b) { b.reply("POST", "/signup", statusResponse(201)); }, false, false,
         AuthState::Authenticated, {}, true, false, true, true},
        {"Registered409", [](FakeBackend &b) { b.reply("POST", "/signup", statusResponse(409)); }, false, false,
         AuthState::Authenticated, {}, false, false, true, true},
        {"Restricted400", [](FakeBackend &b) { b.reply("POST", "/signup", statusResponse(400)); }, false, false,
         AuthState::Restricted, {}, false, false, false, false},
        {"QuotaRetryAfter120",
         [](FakeBackend &b) { b.reply("POST", "/signup", HttpResponse::text(429, "").header("Retry-After", "120")); },
         false, false, AuthState::Error,
         [](const QDateTime &now) {
             // 120 seconds can cross local midnight: at 23:59 the retry time is 00:01 and the text
             // needs " tomorrow", while at 15:00 it is plain 15:02.
             const QDateTime at = now.addSecs(120);
             const bool today = at.toLocalTime().date() == now.toLocalTime().date();
             return QStringLiteral("Too many sign-in attempts today. Please try again after %1%2.")
                 .arg(hhmm(at), today ? QString() : QStringLiteral(" tomorrow"));
         },
         false, true, false, false},
        {"QuotaResetsTomorrow",
         [](FakeBackend &b) {
             // The script receives only the backend, so it reads the time from the global clock,
             // which the fixture has put on its manual clock.
             const QDateTime at = tomorrowAt0030(Clock::instance().wallNow());
             b.reply("POST", "/signup",
                     FakeBackend::json(429, QJsonObject{{"resets_at", at.toString(Qt::ISODate)}, {"scope", "daily"}}));
         },
         false, false, AuthState::Error,
         [](const QDateTime &) { return QStringLiteral("Too many sign-in attempts today. Please try again after 00:30 tomorrow."); },
         false, true, false, false},
        {"QuotaForARegisteredAccount",
         [](FakeBackend &b) { b.reply("POST", "/signup", HttpResponse::text(429, "").header("Retry-After", "120")); },
         true, false, AuthState::Authenticated, {}, false, false, true, true},
        {"SteamDown502", [](FakeBackend &b) { b.reply("POST", "/signup", statusResponse(502)); }, false, false, AuthState::Error,
         [](const QDateTime &) { return QStringLiteral("Steam is temporarily unreachable. Please try again in a moment."); },
         false, false, false, false},
        {"Busy503", [](FakeBackend &b) { b.reply("POST", "/signup", statusResponse(503)); }, false, false, AuthState::Error,
         [](const QDateTime &) { return kBusy; }, false, false, false, false},
        {"ServerError500", [](FakeBackend &b) { b.reply("POST", "/signup", statusResponse(500)); }, false, false,
         AuthState::Error, [](const QDateTime &) { return kBusy; }, false, false, false, false},
        {"ReceiveTimeout", [](FakeBackend &b) { b.stall("POST", "/signup"); }, false, true, AuthState::Error,
         [](const QDateTime &) { return QStringLiteral("Unexpected server response (504)"); }, false, false, false,
         false},
    };
}

// Each row gets a fresh fixture, so a completion flag or a saved session from one row cannot reach
// the next.
class SignupOutcomes : public AuthFixture, public ::testing::WithParamInterface<SignupRow> {};

TEST_P(SignupOutcomes, EndInTheirStateMessageAndFlags)
{
    const SignupRow &row = GetParam();
    row.script(backend);
    // This has to be stored before the sign-in: it is the only difference between the two rows
    // that answer 429 with "120", and it turns a refusal into a normal sign-in.
    if (row.registeredBefore)
        storage->markSignupCompleteForSteamId(QString::fromLatin1(kSteamId));
    const QDateTime now = clock.wallNow();

    provider->loginManually(QString::fromLatin1(kToken), QString::fromLatin1(kSteamId), onFinished());
    if (row.timesOut) {
        // The request must have reached the backend before the clock moves; otherwise the time
        // could pass before the receive time-out has started counting.
        ASSERT_TRUE(waitUntil([this] { return backend.requests("POST", "/signup").size() == 1; }));
        // Stopping one millisecond short and then adding the last one pins the limit from both
        // sides: still checking at the limit minus 1 ms, ended at the limit.
        advanceSettling(clock, AuthRemoteDatasourceImpl::kReceiveTimeout - std::chrono::milliseconds(1));
        EXPECT_EQ(provider->state(), AuthState::CheckingEligibility) << "not before the receive time-out";
        advanceSettling(clock, std::chrono::milliseconds(1));
    }
    awaitFinished();

    EXPECT_EQ(authStateName(provider->state()), authStateName(row.state));
    // An empty std::function tests as false; such rows must leave no error value at all, not
    // merely an empty text.
    if (row.message)
        EXPECT_EQ(provider->errorMessage(), row.message(now));
    else
        EXPECT_FALSE(provider->errorMessageValue().has_value()) << provider->errorMessage().toStdString();
    EXPECT_EQ(provider->signupAccepted(), row.accepted);
    EXPECT_EQ(provider->isNewSignup(), row.accepted);
    EXPECT_EQ(provider->signupQuotaRefused(), row.quotaRefused);
    EXPECT_EQ(storage->isSignupCompleteForSteamId(QString::fromLatin1(kSteamId)), row.completeAfter);
    // The "api_key" entry in the keychain stands for the saved session, so the refused and failed
    // rows must end without it.
    EXPECT_EQ(keychain.entries().contains("api_key"), row.sessionSaved);

    const auto signups = backend.requests("POST", "/signup");
    // Exactly one request also means that no outcome is retried, the 5xx answers and the time-out
    // included. It is an ASSERT because the next lines index the first element.
    ASSERT_EQ(signups.size(), 1);
    EXPECT_EQ(signups[0].header("X-API-Key"), QByteArray(kToken));
    // The whole object is compared, so an extra field in the body would fail the test; the token
    // travels in the header only.
    EXPECT_EQ(QJsonDocument::fromJson(signups[0].body).object(), (QJsonObject{{"steam_id", kSteamId}}));
}

// The row names become part of the test names, so they must be unique and made of characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(AuthSignupCheck, SignupOutcomes, ::testing::ValuesIn(signupRows()),
                         [](const auto &info) { return std::string(info.param.name); });

using AuthSignupCheck = AuthFixture;

// Retry-After may hold an HTTP date instead of seconds. Here that date has passed and the body
// gives no reset time, so no hour can be named, yet the refusal still counts as a quota refusal.
TEST_F(AuthSignupCheck, AQuotaRefusalWithAPastDateAndNoResetIsLaterToday)
{
    backend.reply("POST", "/signup",
                  HttpResponse::text(429, "").header("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"));
    signInManually();
    EXPECT_EQ(provider->errorMessage(), QStringLiteral("Too many sign-in attempts today. Please try again later today."));
    EXPECT_TRUE(provider->signupQuotaRefused());
}

// Only the terms differ, v2 now against v1 in the record, while the privacy policy is p1 on both
// sides; one difference is enough. The sign-in itself still succeeds, and the existing record does
// not set the local EULA flag as it does when the versions raise no question.
TEST_F(AuthSignupCheck, ChangedTermsRequireConsentAgainAndLeaveTheEulaFlagAlone)
{
    backend.reply("GET", "/consent/legal-versions",
                  FakeBackend::json(200, QJsonObject{{"terms_of_use_version", "v2"}, {"privacy_policy_version", "p1"}}));
    backend.reply("GET", "/consent/records",
                  FakeBackend::json(200, QJsonObject{{"records", QJsonArray{QJsonObject{
                                                                     {"terms_of_use_version", "v1"},
                                                                     {"privacy_policy_version", "p1"},
                                                                     {"_doc_id", "rec1"}}}}}));
    signInManually();
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_TRUE(provider->isReconsentRequired());
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId(QString::fromLatin1(kSteamId)));
    // The snapshot and the bookkeeping are skipped.
    EXPECT_EQ(backend.requests("POST", "/posthog-mapping").size(), 0);
}

// The record already holds "_is_mls_pp", so the backfill sends just the two absent fields as
// false. The second patch then raises "_is_mls_ac" to true; in the opposite order the backfill
// would overwrite the milestone.
TEST_F(AuthSignupCheck, TheNewestRecordSetsTheEulaAndTelemetryChoiceThenTheAccountMilestoneIsMarked)
{
    backend.reply("GET", "/consent/records",
                  FakeBackend::json(200, QJsonObject{{"records", QJsonArray{QJsonObject{
                                                                     {"telemetry_consent", true},
                                                                     {"_doc_id", "rec-7"},
                                                                     {"_is_mls_pp", true}}}}}));
    backend.reply("PATCH", "/consent/records/rec-7", FakeBackend::json(200, QJsonObject{}));
    signInManually();
    // The patches can still be under way when the sign-in reports its end, so the test waits for
    // both before it looks at their bodies.
    ASSERT_TRUE(waitUntil([this] { return backend.requests("PATCH", "/consent/records/rec-7").size() == 2; }));

    EXPECT_TRUE(storage->isEulaAcceptedForSteamId(QString::fromLatin1(kSteamId)));
    EXPECT_TRUE(storage->isTelemetrySelected());
    EXPECT_TRUE(telemetry.telemetryConsent());
    const auto patches = backend.requests("PATCH", "/consent/records/rec-7");
    // The backfill first (only the missing fields, in order), then the milestone.
    EXPECT_EQ(patches[0].body, QByteArray(R"({"_is_mls_ac":false,"_is_mls_firstcoachmatch":false})"));
    EXPECT_EQ(patches[1].body, QByteArray(R"({"_is_mls_ac":true})"));
    const auto mapping = backend.requests("POST", "/posthog-mapping");
    ASSERT_EQ(mapping.size(), 1);
    EXPECT_EQ(mapping[0].header("X-API-Key"), QByteArray(kToken));
}

// The version lookup never answers, so the sign-in goes on once the consent budget is used up and
// asks for no new consent.
TEST_F(AuthSignupCheck, ASlowConsentLookupCountsAsNoReconsentAfterItsBudget)
{
    backend.stall("GET", "/consent/legal-versions");
    // Accepted beforehand so that the last check proves the flag was cleared; a flag that was
    // never set would pass it too.
    storage->acceptEulaForSteamId(QString::fromLatin1(kSteamId));
    provider->loginManually(QString::fromLatin1(kToken), QString::fromLatin1(kSteamId), onFinished());
    ASSERT_TRUE(waitUntil([this] { return backend.requests("GET", "/consent/legal-versions").size() == 1; }));
    advanceSettling(clock, AuthProvider::kConsentBudget - std::chrono::milliseconds(1));
    EXPECT_EQ(provider->state(), AuthState::CheckingEligibility);
    advanceSettling(clock, std::chrono::milliseconds(1));
    awaitFinished();
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_FALSE(provider->isReconsentRequired());
    // The records answered "none": the local acceptance follows the backend.
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId(QString::fromLatin1(kSteamId)));
}

// Covers each form of the text: no time gives "later today", the same day gives the hour alone,
// the next day adds "tomorrow", and three days ahead gives the date 2026-03-13. A time on the day
// before also shows just its hour, without a day.
TEST(QuotaRefusalMessage, NamesTheLocalTimeAndTheDay)
{
    const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(15, 0)); // local
    // Built in local time and handed over as UTC, so the expected hours hold only if the message
    // converts back to local time.
    const auto at = [](int days, int h, int m) {
        return std::optional(QDateTime(QDate(2026, 3, 10).addDays(days), QTime(h, m)).toUTC());
    };
    const QString head = QStringLiteral("Too many sign-in attempts today. Please try again after ");
    EXPECT_EQ(sign_in::quotaRefusalMessage(std::nullopt, now),
              QStringLiteral("Too many sign-in attempts today. Please try again later today."));
    EXPECT_EQ(sign_in::quotaRefusalMessage(at(0, 17, 5), now), head + QStringLiteral("17:05."));
    EXPECT_EQ(sign_in::quotaRefusalMessage(at(1, 9, 5), now), head + QStringLiteral("09:05 tomorrow."));
    EXPECT_EQ(sign_in::quotaRefusalMessage(at(3, 0, 0), now), head + QStringLiteral("00:00 on 2026-03-13."));
    EXPECT_EQ(sign_in::quotaRefusalMessage(at(-1, 8, 0), now), head + QStringLiteral("08:00."));
}

} // namespace
