/*
 * Tests the building blocks of a report in memory, without a server or a started client. The
 * fixture's tests call SentryService directly, above all its enrichEvent() and enrichTransaction()
 * hooks, and check what those add from state set before: user, custom keys, and the perf and
 * display providers. A hook returns an enriched event, or nothing when consent is off at that
 * moment. Two plain tests follow, one for parsing a DSN into its endpoint and header, the other
 * for encoding an event to JSON with redaction.
 */
#include "core/services/error_reports/benign_errors.h"
#include "core/services/error_reports/report_dsn.h"
#include "core/services/error_reports/report_event.h"
#include "core/services/sentry_service.h"
#include "core/utils/secret_redactor.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "sentry_test_support.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class SentryServiceTest : public ::testing::Test {
protected:
    // The hooks return nothing without consent, so it is on unless a test turns it off.
    void SetUp() override { consent.consent = true; }
    void TearDown() override { SecretRedactor::clearSecrets(); }

    static ReportEvent exceptionEvent(const QString &type, const QString &text)
    {
        ReportEvent event;
        event.exception = ReportException{type, text, QString()};
        return event;
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    FakeConsent consent;
    FixedPackageInfo package;
    SentryService sentry{consent, {nullptr, &package}};
};

} // namespace

TEST_F(SentryServiceTest, BenignToolkitMessagesAndAssertionsBecomeWarnings)
{
    const QString toolkit = QString::fromLatin1(kToolkitErrorType);
    struct Case {
        QString type;
        QString text;
        const char *level;
    };
    // Two rules are mixed here. Known fragments lower an error to a warning for the toolkit type
    // alone, while a failed assertion is recognised for other types too. The same overflow text is
    // therefore a warning as a toolkit error and an error as a plain one.
    const Case cases[] = {
        {toolkit, "A RenderFlex overflowed by 42 pixels on the right.", "warning"},
        {toolkit, "QWidget::setMinimumSize: (w/QWidget) Negative sizes (-1,-1) are not possible", "warning"},
        {toolkit, "QAction::event: Ambiguous shortcut overload: Ctrl+1", "warning"},
        {toolkit, "The following assertion was thrown during paint", "warning"},
        {toolkit, "a toolkit message of another kind", "error"},
        {"Error", "A RenderFlex overflowed by 42 pixels",
         "error"}, // the fragments count for the toolkit only
        {"Error", "Assertion failed: index < size", "warning"},
        {"StateError", "Failed assertion: line 3 pos 7", "warning"},
        {"Error", "disk full", "error"},
    };
    for (const Case &c : cases) {
        const auto enriched = sentry.enrichEvent(exceptionEvent(c.type, c.text));
        ASSERT_TRUE(enriched);
        EXPECT_EQ(enriched->level, c.level) << c.text.toStdString();
    }
    // Pins the size of the list, so adding or removing a fragment means changing this number too.
    EXPECT_EQ(benignToolkitFragments().size(), 25);

    ReportEvent message;
    message.level = QStringLiteral("info");
    message.message = QStringLiteral("Assertion failed in a message only");
    EXPECT_EQ(sentry.enrichEvent(message)->level, "info"); // no error object, no text to test
}

TEST_F(SentryServiceTest, TheKestrevanContextIsRebuiltInOrderAndOtherContextsStay)
{
    sentry.setUserId("uid-1");
    sentry.setCustomKey("cache_key", "game_analysis_42");
    sentry.setCustomKey("attempt", 3);
    sentry.setPerfContextProvider([] { return QJsonObject{{"route", "/profile"}}; });

    ReportEvent event = exceptionEvent("Error", "boom");
    event.setContext("handled_warning", {{"attempt", 2}});
    event.setContext("coach_incident", {{"phase", "boot"}});
    event.setContext("kestrevan", {{"reason", "Provider Error - X.y failed"}, {"platform", "caller's own"}});
    const auto enriched = sentry.enrichEvent(event);
    ASSERT_TRUE(enriched);

    const OrderedFields context = enriched->context("kestrevan");
    // The service's entries come first, then user, perf and custom keys in the order they were
    // set, and the event's own entries last. A replaced entry keeps its place, so platform still
    // leads although its value comes from the event.
    EXPECT_EQ(context.keys(), (QStringList{"platform", "app_version", "timestamp", "log_id", "user_id",
                                           "perf", "cache_key", "attempt", "reason"}));
    EXPECT_EQ(context.value("platform"), QJsonValue("caller's own")); // the event's entry is written last
    EXPECT_EQ(context.value("app_version"), QJsonValue("1.2.3+45"));
    EXPECT_EQ(context.value("timestamp"), QJsonValue("2026-03-05T14:07:09.123Z"));
    // Only the shape is checked: thirteen digits, an underscore and one to three more digits.
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{13}_\d{1,3}$)").match(context.value("log_id").toString()).hasMatch());
    EXPECT_EQ(context.value("user_id"), QJsonValue("uid-1"));
    EXPECT_EQ(context.value("perf"), QJsonValue(QJsonObject{{"route", "/profile"}}));
    EXPECT_EQ(context.value("reason"), QJsonValue("Provider Error - X.y failed"));
    EXPECT_EQ(enriched->context("handled_warning").value("attempt"), QJsonValue(2));
    EXPECT_EQ(enriched->context("coach_incident").value("phase"), QJsonValue("boot"));
    EXPECT_EQ(enriched->userId, QString("uid-1"));

    // A provider that throws must not cost the report: the exception is caught during enrichment
    // and a marker takes the place of the perf data.
    sentry.setPerfContextProvider([]() -> QJsonObject { throw std::runtime_error("monitor gone"); });
    EXPECT_EQ(sentry.enrichEvent(event)->context("kestrevan").value("perf"),
              QJsonValue(QJsonObject{{"error", "unavailable"}}));
}

TEST_F(SentryServiceTest, UserPreloginAndDisplayTags)
{
    ReportEvent event;
    event.userId = QStringLiteral("event-user");
    event.tags.insert("screen", "profile");

    sentry.setUserId(QString()); // set but empty: neither context entry nor user
    sentry.setPreloginId("anon-7");
    // Each value is formatted its own way: the size is cut to whole pixels (2879.9 gives 2879),
    // the ratio gets two decimals, and the refresh rate is rounded (59.94 gives 60).
    sentry.setDisplayMetricsProvider([] { return DisplayMetrics{2879.9, 1800.2, 2, 59.94}; });
    // The hook hands back a new event and leaves its argument as it was, so the same event can be
    // enriched again below.
    auto enriched = sentry.enrichEvent(event);
    EXPECT_FALSE(enriched->context("kestrevan").contains("user_id"));
    EXPECT_EQ(enriched->userId, QString("event-user"));
    EXPECT_EQ(enriched->tags.keys(),
              (QStringList{"screen", "display.physicalSize", "display.devicePixelRatio",
                           "display.refreshRate", "prelogin_id"}));
    EXPECT_EQ(enriched->tags.value("display.physicalSize"), QJsonValue("2879x1800"));
    EXPECT_EQ(enriched->tags.value("display.devicePixelRatio"), QJsonValue("2.00"));
    EXPECT_EQ(enriched->tags.value("display.refreshRate"), QJsonValue("60"));
    EXPECT_EQ(enriched->tags.value("prelogin_id"), QJsonValue("anon-7"));

    // No window yet, or a failing query: no display tags at all.
    sentry.setDisplayMetricsProvider([] { return std::optional<DisplayMetrics>(); });
    EXPECT_FALSE(sentry.enrichEvent(event)->tags.contains("display.physicalSize"));
    // A throwing query costs the display tags only; prelogin_id is still added.
    sentry.setDisplayMetricsProvider(
        []() -> std::optional<DisplayMetrics> { throw std::runtime_error("no screen"); });
    EXPECT_EQ(sentry.enrichEvent(event)->tags.keys(), (QStringList{"screen", "prelogin_id"}));

    // Clears the prelogin id as well as the user id, so only the event's own tag is left.
    sentry.clearUser();
    EXPECT_EQ(sentry.enrichEvent(event)->tags.keys(), QStringList{"screen"});
}

TEST_F(SentryServiceTest, WithoutConsentNowBothHooksDrop)
{
    ReportEvent transaction;
    transaction.kind = ReportEvent::Kind::Transaction;
    EXPECT_TRUE(sentry.enrichEvent(exceptionEvent("Error", "x")));
    EXPECT_TRUE(sentry.enrichTransaction(transaction));
    consent.consent = false;
    EXPECT_FALSE(sentry.enrichEvent(exceptionEvent("Error", "x")));
    EXPECT_FALSE(sentry.enrichTransaction(transaction));
}

TEST_F(SentryServiceTest, TransactionsGetContextAndUserButKeepTheirLevel)
{
    sentry.setUserId("uid-2");
    // An overflow text under the toolkit type resembles those that enrichEvent() lowers to a
    // warning. That the level stays info shows that the rule is not applied to transactions.
    ReportEvent transaction =
        exceptionEvent(QString::fromLatin1(kToolkitErrorType), "overflowed by 3 pixels");
    transaction.kind = ReportEvent::Kind::Transaction;
    transaction.level = QStringLiteral("info");
    const auto enriched = sentry.enrichTransaction(transaction);
    ASSERT_TRUE(enriched);
    EXPECT_EQ(enriched->level, "info");
    EXPECT_EQ(enriched->userId, QString("uid-2"));
    EXPECT_EQ(enriched->context("kestrevan").value("user_id"), QJsonValue("uid-2"));
}

TEST_F(SentryServiceTest, SdkOptionsFollowTheConsentReadAtStartUp)
{
    const QString dsn = QStringLiteral("https://7b3e9f10c2d84a56be17f0c39a2d5e84@errors.example/2");
    // The argument decides, not the fixture's flag: that one stays on while the second call below
    // passes false.
    const ErrorReportOptions on = sentry.sdkOptions(true, dsn);
    EXPECT_EQ(on.dsn, dsn);
    EXPECT_EQ(on.release, QString("linux@1.2.3+45"));
    EXPECT_DOUBLE_EQ(on.tracesSampleRate, 0.25);
    EXPECT_DOUBLE_EQ(on.profilesSampleRate, 0.1);

    // Without consent the DSN is blank and both rates are 0, although a valid DSN was passed.
    const ErrorReportOptions off = sentry.sdkOptions(false, dsn);
    EXPECT_TRUE(off.dsn.isEmpty());
    EXPECT_EQ(off.tracesSampleRate, 0);
    EXPECT_EQ(off.profilesSampleRate, 0);

    // Without a version there is no release at all, rather than one made from the word unknown.
    SentryService fresh(consent); // no package information: no release
    EXPECT_EQ(fresh.sdkOptions(true, dsn).release, std::nullopt);
    EXPECT_EQ(fresh.appVersion(), "unknown");
    EXPECT_EQ(fresh.platform(), "linux");
}

TEST_F(SentryServiceTest, KeysNamingASteamIdAreDroppedOnlyWhenTheyNameItExactly)
{
    // Case is ignored and the underscore is optional, but the whole name has to match:
    // steam_id_hash and my_steamid merely contain it and stay.
    sentry.setCustomKey("SteamId", "765");
    sentry.setCustomKey("steam_ID", "765");
    sentry.setCustomKey("steam_id_hash", "x");
    sentry.setCustomKey("my_steamid", "y");
    EXPECT_EQ(sentry.customKeys(), (QJsonObject{{"steam_id_hash", "x"}, {"my_steamid", "y"}}));
}

TEST(ReportDsn, ParsingAndEndpoints)
{
    struct Case {
        QString dsn;
        bool accepted;
        QString envelopeUrl;
    };
    const Case cases[] = {
        {"https://7b3e9f10c2d84a56be17f0c39a2d5e84@errors.example/2", true,
         "https://errors.example/api/2/envelope/"},
        {"https://key@errors.example:8443/sub/17/", true, "https://errors.example:8443/sub/api/17/envelope/"},
        {"http://key@127.0.0.1:5000/2", true, "http://127.0.0.1:5000/api/2/envelope/"},
        {"http://key@LOCALHOST/2", true, "http://localhost/api/2/envelope/"},
        {"http://key@[::1]:81/2", true, "http://[::1]:81/api/2/envelope/"},
        {"http://key@errors.example/2", false, {}}, // plain http outside loopback
        {"ftp://key@errors.example/2", false, {}},
        {"https://errors.example/2", false, {}}, // no key
        {"https://key@errors.example/project", false, {}},
        {"https://key@errors.example", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        QString error;
        const auto dsn = ReportDsn::parse(c.dsn, &error);
        EXPECT_EQ(dsn.has_value(), c.accepted) << c.dsn.toStdString() << " " << error.toStdString();
        if (dsn && c.accepted) {
            EXPECT_EQ(dsn->envelopeUrl().toString(), c.envelopeUrl);
        }
        if (!c.accepted) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    const auto dsn = ReportDsn::parse("https://7b3e9f10c2d84a56be17f0c39a2d5e84@errors.example/2");
    EXPECT_EQ(dsn->authHeader("1.2.3+45"),
              "Sentry sentry_version=7, sentry_key=7b3e9f10c2d84a56be17f0c39a2d5e84, "
              "sentry_client=kestrevan/1.2.3+45");
}

TEST(ReportEventEncoding, TextsAndSecretNamedValuesAreRedacted)
{
    // This test has no fixture to clean up after it, so the secret registered here is cleared
    // again on the last line.
    SecretRedactor::registerSecret(QStringLiteral("registered-secret-1"));
    ReportEvent event;
    event.eventId = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.timestamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    event.message = QStringLiteral("failed with registered-secret-1");
    event.exception = ReportException{"Error", "token=abc", "#0 inner()\n#1 middle()\n#2 outer()\n"};
    // api_key and password are hidden because of their names, even for a number: 12345 becomes a
    // text. tokens does not count as such a name, so 4 stays a number. nested shows that the rule
    // reaches into inner objects.
    event.setContext("coach_heartbeat",
                     OrderedFields{{"api_key", 12345},
                                   {"note", "see registered-secret-1"},
                                   {"nested", QJsonObject{{"password", "pw"}, {"ok", "fine"}}},
                                   {"tokens", 4}});
    event.fingerprint = {"coach", "registered-secret-1"};
    const TextRedaction redact = [](const QString &text) { return SecretRedactor::redact(text); };
    // The encoder is handed the redaction as a function and applies it to message, exception,
    // contexts and fingerprint.
    const QByteArray json = encodeReportEvent(event, "1.2.3+45", redact);
    EXPECT_FALSE(json.contains("registered-secret-1"));

    const QJsonObject parsed = QJsonDocument::fromJson(json).object();
    // Redaction must leave valid JSON; a parse failure would give an empty object.
    ASSERT_FALSE(parsed.isEmpty()) << json.toStdString();
    EXPECT_EQ(parsed["timestamp"].toString(), "2026-01-02T03:04:05.006Z");
    EXPECT_EQ(parsed["message"]["formatted"].toString(), "failed with [REDACTED]");
    const QJsonObject exception = parsed["exception"]["values"][0].toObject();
    // abc is not registered; it goes because it follows token=.
    EXPECT_EQ(exception["value"].toString(), "token=[REDACTED]");
    const QJsonArray frames = exception["stacktrace"]["frames"].toArray();
    ASSERT_EQ(frames.size(), 3);
    // The trace text lists the innermost call first, so the frames come out reversed.
    EXPECT_EQ(frames[0]["function"].toString(), "outer()"); // oldest first
    EXPECT_EQ(frames[2]["function"].toString(), "inner()");
    const QJsonObject heartbeat = parsed["contexts"]["coach_heartbeat"].toObject();
    EXPECT_EQ(heartbeat["api_key"].toString(), "[REDACTED]");
    EXPECT_EQ(heartbeat["note"].toString(), "see [REDACTED]");
    EXPECT_EQ(heartbeat["nested"]["password"].toString(), "[REDACTED]");
    EXPECT_EQ(heartbeat["nested"]["ok"].toString(), "fine");
    EXPECT_EQ(heartbeat["tokens"].toInt(), 4);
    EXPECT_EQ(parsed["fingerprint"].toArray(), (QJsonArray{"coach", "[REDACTED]"}));
    SecretRedactor::clearSecrets();
}
