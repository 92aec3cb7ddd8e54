/*
 * Tests the terms screen from the lookup of an earlier consent to the saved answer. On opening,
 * the screen either adopts a recorded consent and navigates on, or shows a form with two required
 * rows and an optional telemetry row. Continue posts a new record, and local acceptance, the
 * telemetry choice and the navigation follow once the post succeeds. The fixture's open() waits
 * for whichever outcome comes first, and the tests read the result from the fake backend's log,
 * the store and the recorded navigations. The last two tests need no fixture and cover the route
 * argument and the link filter.
 */
#include "presentation/screens/onboarding/end_user_license_agreement_screen.h"

#include "core/navigation/app_route_paths.h"
#include "core/services/consent/consent_service.h"
#include "core/services/telemetry_service.h"
#include "core/theme/palette.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/keychain_credential_store.h"
#include "data/datasources/remote/consent_api_service.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/display_text.h"

#include "../../../core/navigation/navigation_test_support.h"
#include "fake_backend.h"
#include "in_memory_secure_storage.h"
#include "wait.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QString kEulaSteamId = QStringLiteral("76561198000000042");
const QUrl kTermsUrl(QStringLiteral("https://legal.example/terms"));
const QUrl kPrivacyUrl(QStringLiteral("https://legal.example/privacy"));

// An empty list is the reply for an account that has no consent recorded.
QJsonObject records(const QJsonArray &list)
{
    return QJsonObject{{"records", list}};
}

// The terms screen over the real consent rules against the fake backend, a real store, a sign-in
// the test drives, and recorded navigations and opened links.
class EulaScreenTest : public ::testing::Test {
protected:
    EulaScreenTest()
    {
        local = std::make_shared<AuthLocalDataSource>(*store.storage,
                                                      std::make_shared<KeychainCredentialStore>(&keychain));
        api = std::make_unique<ConsentApiService>(local);
        api->setApiToken(QStringLiteral("consent-key-5e2a91"));
        consent = std::make_unique<ConsentService>(*api);
        // The sign-in comes before a screen is opened, since acceptance is looked up and stored
        // per Steam id.
        auth.signIn(kEulaSteamId);
        // Replies shared by the tests: the current document versions and a successful post. The
        // reply for reading records is left to each test, because it decides whether the form
        // appears.
        backend.reply("GET", "/consent/legal-versions",
                      FakeBackend::json(200, QJsonObject{{"terms_of_use_version", "v2"},
                                                         {"privacy_policy_version", "p2"}}));
        backend.reply("POST", "/consent/records", FakeBackend::json(200, QJsonObject{{"doc_id", "doc-2"}}));
    }

    EndUserLicenseAgreementScreen &open(bool isReconsent = false)
    {
        EulaScreenServices services;
        services.auth = &auth;
        // Counts the calls instead of changing the fake sign-in, so a test can tell that a
        // successful save cleared the request exactly once.
        services.clearReconsentRequired = [this] { ++reconsentClears; };
        services.consent = consent.get();
        services.storage = store.storage.get();
        services.telemetry = &telemetry;
        services.go = [this](const QString &location) { navigations.append(location); };
        services.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        services.termsOfUseUrl = kTermsUrl;
        services.privacyPolicyUrl = kPrivacyUrl;
        // Opening again replaces the previous screen, so row and button pointers taken from it are
        // no longer valid.
        screen = std::make_unique<EndUserLicenseAgreementScreen>(isReconsent, services);
        screen->resize(1280, 800);
        screen->show();
        // The lookup is asynchronous and ends in either a form or a navigation. A test that opens
        // twice has to clear `navigations` if the first round navigated, or this wait would end at
        // once.
        EXPECT_TRUE(waitUntil([&] { return screen->form() || !navigations.isEmpty(); }));
        return *screen;
    }

    QList<HttpRequest> recordReads() const { return backend.requests("GET", "/consent/records"); }
    QList<HttpRequest> recordPosts() const { return backend.requests("POST", "/consent/records"); }
    // The cast passes a null through, so a null result also stands for a line that is not shown.
    StyledText *errorLine() const { return qobject_cast<StyledText *>(screen->recordErrorLine()); }
    QString headline() const { return screen->findChild<HeaderBand *>()->headline()->text(); }
    // Clicks the box itself, because a click on the linked words of a row opens a page and leaves
    // the box alone.
    void tick(ConsentRow *row) { QTest::mouseClick(row, Qt::LeftButton, {}, row->boxRect().center().toPoint()); }

    FakeBackend backend;
    SetupStore store;
    InMemorySecureStorage keychain;
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<ConsentApiService> api;
    std::unique_ptr<ConsentService> consent;
    TelemetryService telemetry;
    FakeSignIn auth;
    int reconsentClears = 0;
    QStringList navigations;
    QList<QUrl> opened;
    // Declared last so that it is destroyed before the services, store and sign-in it points to.
    std::unique_ptr<EndUserLicenseAgreementScreen> screen;
};

TEST_F(EulaScreenTest, AnExistingConsentIsAdoptedWithoutShowingTheForm)
{
    const struct {
        const char *name;
        QJsonValue recorded;
        std::optional<bool> stored; // none: the stored choice is deleted
        bool consentOn;
    } cases[] = {
        {"telemetry accepted", true, true, true},
        {"telemetry declined", false, false, false},
        {"telemetry null", QJsonValue::Null, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // State carries over between the cases, so each one starts from no acceptance, a stored
        // choice of true and a telemetry switch opposite to the expected result. A screen that
        // left the switch alone would fail in all three.
        store.storage->resetEulaForSteamId(kEulaSteamId);
        store.storage->setTelemetrySelected(true);
        telemetry.setEnabled(!c.consentOn);
        navigations.clear();
        backend.reply("GET", "/consent/records",
                      FakeBackend::json(200, records({QJsonObject{{"telemetry_consent", c.recorded},
                                                                  {"_doc_id", "doc-1"}}})));
        open();

        EXPECT_EQ(navigations, QStringList{routes::gsiSetup});
        EXPECT_EQ(screen->form(), nullptr);
        EXPECT_TRUE(store.storage->isEulaAcceptedForSteamId(kEulaSteamId));
        // With a null record the stored choice is deleted and reads as false, although it was set
        // to true just above.
        EXPECT_EQ(store.storage->isTelemetrySelected(), c.stored.value_or(false));
        EXPECT_EQ(telemetry.telemetryConsent(), c.consentOn);
        // The record already exists on the server, so adopting it must not write a second one.
        EXPECT_TRUE(recordPosts().isEmpty());
    }
}

TEST_F(EulaScreenTest, NoRecordOrAnUnreadableOneShowsTheForm)
{
    const struct {
        const char *name;
        HttpResponse reply;
    } cases[] = {
        {"no record", FakeBackend::json(200, records({}))},
        {"lookup failed", FakeBackend::json(500, QJsonObject{})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A failed lookup is handled like a missing record: the user is asked, and nothing is
        // marked as accepted on the strength of an error.
        backend.reply("GET", "/consent/records", c.reply);
        open();
        EXPECT_FALSE(screen->isChecking());
        ASSERT_NE(screen->form(), nullptr);
        EXPECT_TRUE(navigations.isEmpty());
        EXPECT_FALSE(screen->showsReconsentVariant());
        EXPECT_EQ(headline(), QStringLiteral("Before we get started"));
        EXPECT_FALSE(store.storage->isEulaAcceptedForSteamId(kEulaSteamId));
    }
}

TEST_F(EulaScreenTest, TheReconsentVariantNeverReadsTheRecordAndPostsANewOne)
{
    // This record would be adopted in the normal flow, so seeing the form shows that the
    // re-consent path does not rely on it.
    backend.reply("GET", "/consent/records",
                  FakeBackend::json(200, records({QJsonObject{{"telemetry_consent", true}, {"_doc_id", "doc-1"}}})));
    for (bool byFlag : {true, false}) {
        SCOPED_TRACE(byFlag ? "isReconsent" : "sign-in asks");
        // Exactly one of the two triggers is on in each pass, so each is shown to be enough by
        // itself.
        auth.setReconsent(!byFlag);
        // Without clearing the log, the second pass would count the first pass's post as well.
        backend.clearLog();
        navigations.clear();
        open(byFlag);

        ASSERT_NE(screen->form(), nullptr);
        EXPECT_TRUE(recordReads().isEmpty());
        EXPECT_TRUE(screen->showsReconsentVariant());
        EXPECT_EQ(headline(), QStringLiteral("We've updated our terms"));
        for (ConsentRow *row : {screen->termsRow(), screen->privacyRow(), screen->telemetryRow()})
            EXPECT_FALSE(row->isChecked()) << qPrintable(row->label());

        tick(screen->termsRow());
        tick(screen->privacyRow());
        screen->continueButton()->activate();
        ASSERT_TRUE(waitUntil([&] { return !navigations.isEmpty(); }));
        EXPECT_EQ(navigations, QStringList{routes::gsiSetup});
        ASSERT_EQ(recordPosts().size(), 1);
        const QJsonObject posted = QJsonDocument::fromJson(recordPosts().first().body).object();
        // A telemetry row left unticked is posted as an explicit false. The version "v2" comes
        // from the legal-versions reply, not from the earlier record.
        EXPECT_EQ(posted.value("telemetry_consent"), QJsonValue(false));
        EXPECT_EQ(posted.value("terms_of_use_version"), QJsonValue("v2"));
    }
    // One clear for each of the two passes, whichever trigger asked for the new consent.
    EXPECT_EQ(reconsentClears, 2);
}

TEST_F(EulaScreenTest, ContinueNeedsBothRequiredRowsAndNothingSaving)
{
    backend.reply("GET", "/consent/records", FakeBackend::json(200, records({})));
    open();
    const struct {
        bool terms, privacy, telemetry, enabled;
    } cases[] = {
        {false, false, false, false}, {false, false, true, false}, {true, false, true, false},
        {false, true, true, false},   {true, true, false, true},   {true, true, true, true},
    };
    // The rows are set directly, in combinations that include telemetry ticked with a required row
    // missing: the optional row neither replaces a required one nor blocks the button.
    for (const auto &c : cases) {
        screen->termsRow()->setChecked(c.terms);
        screen->privacyRow()->setChecked(c.privacy);
        screen->telemetryRow()->setChecked(c.telemetry);
        EXPECT_EQ(screen->continueButton()->isEnabled(), c.enabled) << c.terms << c.privacy << c.telemetry;
        EXPECT_EQ(screen->continueButton()->text(), QStringLiteral("Continue"));
    }
    // Disabled, the action does nothing.
    screen->privacyRow()->setChecked(false);
    // Called directly because a disabled button would swallow the click; this way the handler's
    // own check is what stops the save.
    screen->onContinue();
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(recordPosts().isEmpty());
}

TEST_F(EulaScreenTest, AFailedPostShowsTheRedLineUntilTheNextContinue)
{
    backend.reply("GET", "/consent/records", FakeBackend::json(200, records({})));
    // The 503 is used up by the first post. The second one gets the fixture's standing 200 reply,
    // which lets the same screen recover.
    backend.replyOnce("POST", "/consent/records", FakeBackend::json(503, QJsonObject{}));
    open();
    tick(screen->termsRow());
    tick(screen->privacyRow());
    tick(screen->telemetryRow());

    screen->continueButton()->activate();
    // Saving begins within the click itself. The button is disabled until the reply arrives, so a
    // second click cannot send another record.
    EXPECT_TRUE(screen->isSaving());
    EXPECT_EQ(screen->continueButton()->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(screen->continueButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return screen->recordFailed(); }));

    ASSERT_NE(errorLine(), nullptr);
    EXPECT_EQ(errorLine()->text(), EndUserLicenseAgreementScreen::kRecordErrorText);
    EXPECT_EQ(errorLine()->objectName(), QStringLiteral("eula-record-error"));
    EXPECT_EQ(errorLine()->style().color.value_or(0), palette::danger);
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(screen->continueButton()->isEnabled());
    EXPECT_TRUE(navigations.isEmpty());
    // Nothing is stored locally before the server has confirmed the record, so after a failure the
    // next start asks again.
    EXPECT_FALSE(store.storage->isEulaAcceptedForSteamId(kEulaSteamId));
    EXPECT_FALSE(store.storage->isTelemetrySelected());
    EXPECT_EQ(reconsentClears, 0);

    // Ticking leaves the line; the next Continue clears it as it starts.
    tick(screen->telemetryRow());
    tick(screen->telemetryRow());
    EXPECT_TRUE(screen->recordFailed());
    screen->continueButton()->activate();
    EXPECT_FALSE(screen->recordFailed());
    EXPECT_EQ(errorLine(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !navigations.isEmpty(); }));
    EXPECT_EQ(navigations, QStringList{routes::gsiSetup});
    EXPECT_EQ(errorLine(), nullptr);
    EXPECT_TRUE(screen->isSaving()); // stays on: the screen is left
    EXPECT_TRUE(store.storage->isEulaAcceptedForSteamId(kEulaSteamId));
    EXPECT_TRUE(store.storage->isTelemetrySelected());
    EXPECT_TRUE(telemetry.telemetryConsent());
    // The clear also runs for a first consent, and the failed attempt before it did not count.
    EXPECT_EQ(reconsentClears, 1);
}

TEST_F(EulaScreenTest, TheLinkedWordsOpenTheirPageInsteadOfTickingTheBox)
{
    backend.reply("GET", "/consent/records", FakeBackend::json(200, records({})));
    open();
    for (ConsentRow *row : {screen->termsRow(), screen->privacyRow()}) {
        ASSERT_FALSE(row->linkRect().isEmpty());
        // The first click lands on the link and must leave the box alone; the second, on the box,
        // shows that the row still toggles.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->linkRect().center().toPoint());
        EXPECT_FALSE(row->isChecked());
        QTest::mouseClick(row, Qt::LeftButton, {}, row->boxRect().center().toPoint());
        EXPECT_TRUE(row->isChecked());
    }
    // One entry per row, in the order clicked, so the clicks on the boxes opened nothing.
    EXPECT_EQ(opened, (QList<QUrl>{kTermsUrl, kPrivacyUrl}));
    EXPECT_TRUE(screen->telemetryRow()->linkRect().isEmpty());
    EXPECT_EQ(screen->termsRow()->accessibleDescription(), QStringLiteral("Required"));
    EXPECT_EQ(screen->telemetryRow()->accessibleDescription(), QStringLiteral("Optional"));
}

TEST(EulaScreenRoute, OnlyABoolTrueRouteExtraAsksForReconsent)
{
    const struct {
        ScreenArguments arguments;
        bool reconsent;
    } cases[] = {
        {{{"isReconsent", true}}, true},
        {{{"isReconsent", false}}, false},
        {{{"isReconsent", "true"}}, false},
        {{{"isReconsent", QVariant()}}, false},
        {{}, false},
    };
    // The string "true" is the telling case: QVariant would convert it to a bool of true, so the
    // type has to be checked and not just the value. A missing key and an invalid QVariant both
    // give false.
    for (const auto &c : cases)
        EXPECT_EQ(EndUserLicenseAgreementScreen::reconsentFrom(c.arguments), c.reconsent)
            << c.arguments.value("isReconsent").toString().toStdString();
}

TEST(EulaLinks, OnlyWebLinksReachTheUrlOpener)
{
    QList<QUrl> opened;
    EulaScreenServices services;
    // The opener is the one service set here, and the screen is never shown; openUrl() is called
    // directly.
    services.openUrl = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    EndUserLicenseAgreementScreen screen(false, services);
    const struct {
        const char *url;
        bool opens;
    } cases[] = {
        {"https://legal.example/terms", true},
        {"HTTP://legal.example/privacy", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"steam://rungameid/570", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const auto &c : cases) {
        opened.clear();
        EXPECT_EQ(screen.openUrl(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url;
    }
}

} // namespace
