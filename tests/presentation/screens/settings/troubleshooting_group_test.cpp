/*
 * Exercises the troubleshooting group from a tap on a row to its visible result. Reports run
 * through a real provider, repository and datasource to a fake backend, while exports start a real
 * log file in a temporary folder and show its path in a dialog. Page openings and events are only
 * recorded in lists. Tests that send a report must first give the provider a token and script the
 * backend's reply, and they drain events or wait for the upload before checking the outcome.
 */
#include "presentation/screens/settings/troubleshooting/troubleshooting_group.h"

#include "core/network/network_info.h"
#include "core/utils/kestrevan_logger.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/settings_repository.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/selectable_text.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "temp_dir.h"
#include "wait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Used both to script replies and to count requests, so the two always refer to the same route.
const QByteArray kTroubleshootingUpload = "/diagnostics/upload";

// Builds a successful reply; the ticket is what the group later shows, so "KV-42" becomes "Logs
// sent. Reference KV-42".
HttpResponse troubleshootingReceipt(const QString &ticket)
{
    return FakeBackend::json(200, QJsonObject{{"ticket_id", ticket},
                                              {"received_at", "2026-12-18T10:00:00Z"},
                                              {"files_received", QJsonArray{}}});
}

// The group in a window, over a real provider, repository and datasource against the fake backend,
// a real session logger in a temporary documents folder and the real clipboard.
class TroubleshootingGroupTest : public MotionTest {
protected:
    // The logger takes the temporary folder's path, so documents must stay declared before logger.
    TroubleshootingGroupTest() : backend(clock), logger(documents.path())
    {
        // This setting is static and outlives the fixture, which is why the destructor switches it
        // back.
        AnimationTicker::setInstant(true);
        SettingsProvider::Dependencies with;
        with.clock = &clock;
        with.makeRepository = [this](const QString &) {
            SettingsRemoteDatasourceImpl::Dependencies remote;
            // Points the datasource at the temporary folder, so the tests work in a directory of
            // their own.
            remote.applicationSupport = [this] { return documents.path(); };
            return std::make_shared<SettingsRepositoryImpl>(std::make_shared<SettingsRemoteDatasourceImpl>(remote),
                                                            NetworkInfo(reachability));
        };
        provider = std::make_unique<SettingsProvider>(with);

        TroubleshootingServices services;
        services.settings = provider.get();
        services.logEvent = [this](const QString &event) { events << event; };
        services.open = [this](const QString &location) { opened << location; };
        services.startLogFile = [this] { logger.initialize(); };
        services.logFilePath = [this] { return logger.getLogFilePath(); };
        services.copyToClipboard = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
        // The window owns the group. It is declared after the provider and the logger, so it is
        // destroyed first and the group never outlives the objects its callbacks use.
        group = new TroubleshootingGroup(services, &window);
        window.resize(700, 600);
        group->resize(700, 500);
        // The window has to be shown, because isVisible() on a child stays false while its window
        // is hidden.
        window.show();
    }
    ~TroubleshootingGroupTest() override { AnimationTicker::setInstant(false); }

    // One tap on "Report an issue" and its upload to the end.
    void report()
    {
        group->reportRow()->activate();
        // The flag is read right after the tap, so this relies on the tap raising it before
        // returning. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return !provider->isUploading(); }));
    }
    // Counts what actually reached the backend, so a tap that was refused or ignored does not add
    // to it.
    int uploads() const { return int(backend.requests("POST", kTroubleshootingUpload).size()); }
    // A closed dialog can still be a child of the window for a while, so only one whose route is
    // still open counts. Returns null when there is none.
    SettingsDialog *openExportDialog() const
    {
        for (auto *dialog : window.findChildren<SettingsDialog *>())
            if (DialogRoute::of(dialog) && !DialogRoute::of(dialog)->isClosed())
                return dialog;
        return nullptr;
    }

    FakeBackend backend;
    FakeReachability reachability;
    TempDir documents;
    KestrevanLogger logger;
    std::unique_ptr<SettingsProvider> provider;
    QWidget window;
    TroubleshootingGroup *group = nullptr;
    QStringList events;
    QStringList opened;
};

TEST_F(TroubleshootingGroupTest, TheFourRowsOpenTheirPagesAndLogTheirEvents)
{
    const QList<SettingsLinkRow *> rows = {group->diagnosticsRow(), group->monitorRow(), group->exportRow(),
                                           group->reportRow()};
    QStringList titles;
    for (SettingsLinkRow *row : rows)
        titles << row->row()->titleText()->text();
    EXPECT_EQ(titles, (QStringList{"System diagnostics", "Performance monitor", "Export logs", "Report an issue"}));
    EXPECT_EQ(group->group()->titleText()->text(), QStringLiteral("TROUBLESHOOTING"));

    // Nothing is navigated to; the callbacks record the location and the event in the order of the
    // taps.
    group->diagnosticsRow()->activate();
    group->monitorRow()->activate();
    EXPECT_EQ(opened, (QStringList{"/diagnostics", "/performance-monitor"}));
    EXPECT_EQ(events, (QStringList{"diagnostics_opened", "performance_monitor_opened"}));
}

TEST_F(TroubleshootingGroupTest, BeforeAnyTokenReportingDoesNothingVisible)
{
    // No token has been set, so the tap must leave no trace: no sending state, no message and no
    // request. Draining events first gives late work a chance to show up.
    group->reportRow()->activate();
    drainEvents();
    EXPECT_FALSE(group->showsSending());
    EXPECT_EQ(group->reportMessage(), std::nullopt);
    EXPECT_EQ(group->reportResult()->text(), std::nullopt);
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(TroubleshootingGroupTest, ASuccessShowsTheSelectableReferenceUntilTheNextTap)
{
    provider->updateAuth(QStringLiteral("tok-1"));
    backend.reply("POST", kTroubleshootingUpload, troubleshootingReceipt(QStringLiteral("KV-42")));

    group->reportRow()->activate();
    EXPECT_TRUE(group->showsSending());
    // This second tap lands while the first upload is still running, and the count of one below
    // proves that it was dropped.
    group->reportRow()->activate();
    ASSERT_TRUE(waitUntil([&] { return !provider->isUploading(); }));
    EXPECT_EQ(uploads(), 1) << "a tap while sending does nothing";
    EXPECT_FALSE(group->showsSending());
    EXPECT_EQ(group->reportMessage(), QStringLiteral("Logs sent. Reference KV-42"));
    EXPECT_FALSE(group->reportMessageIsError());
    EXPECT_TRUE(group->reportMessageText()->isVisible());
    EXPECT_EQ(group->reportMessageText()->text(), QStringLiteral("Logs sent. Reference KV-42"));
    // The text must be selectable with the mouse so that the user can copy the reference.
    EXPECT_TRUE(group->reportMessageText()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Replaces the scripted reply, so the next upload fails with status 500.
    backend.reply("POST", kTroubleshootingUpload, FakeBackend::json(500, QJsonObject{}));
    group->reportRow()->activate();
    // Checked before waiting, so it sees the old message removed by the tap itself and not
    // replaced by the later result.
    EXPECT_EQ(group->reportMessage(), std::nullopt) << "the next tap clears it";
    ASSERT_TRUE(waitUntil([&] { return !provider->isUploading(); }));
    EXPECT_EQ(group->reportMessage(),
              QStringLiteral("Could not send the report. Please try again, or contact support if it keeps failing."));
    EXPECT_TRUE(group->reportMessageIsError());
}

TEST_F(TroubleshootingGroupTest, TheSixthReportWithinTheHourIsRefusedWithoutSending)
{
    provider->updateAuth(QStringLiteral("tok-1"));
    backend.reply("POST", kTroubleshootingUpload, troubleshootingReceipt(QStringLiteral("T")));
    // Each report is waited for, because a tap during an upload would be dropped and the count
    // would not reach five.
    for (int i = 0; i < 5; ++i)
        report();
    ASSERT_EQ(uploads(), 5);

    group->reportRow()->activate();
    drainEvents();
    EXPECT_EQ(uploads(), 5);
    EXPECT_FALSE(provider->isUploading());
    // The refusal appears in the result line, drawn in its error colour, and no upload is started.
    EXPECT_EQ(group->reportResult()->text(), TroubleshootingGroup::kRateLimited);
    EXPECT_EQ(group->reportResult()->color(), group->reportResult()->style().error);

    // After the jump all five earlier reports are at least an hour old, so the next one goes
    // through and the count rises to 6.
    clock.jump(1h);
    report();
    EXPECT_EQ(uploads(), 6) << "an hour later they no longer count";
}

TEST_F(TroubleshootingGroupTest, EachExportStartsANewLogFileAndCopyingItsPathSaysSo)
{
    group->exportRow()->activate();
    drainEvents();
    const std::optional<QString> first = logger.getLogFilePath();
    ASSERT_TRUE(first);
    SettingsDialog *dialog = openExportDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("Log file location"));
    EXPECT_EQ(dialog->eyebrowText()->text(), QStringLiteral("LOGS"));
    auto *path = qobject_cast<SelectableText *>(dialog->content());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), *first);

    // Writes after the export to show that the path in the dialog is the live log file, not a
    // finished copy.
    logger.log(QStringLiteral("after the export"));
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("after the export"));

    auto *copy = dialog->findChild<CustomButton *>(QStringLiteral("export-logs-copy"));
    ASSERT_NE(copy, nullptr);
    copy->activate();
    drainEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *first);
    EXPECT_EQ(group->exportResult()->text(), TroubleshootingGroup::kPathCopied);
    // Copying also closes the dialog, so the search for an open one finds nothing.
    EXPECT_EQ(openExportDialog(), nullptr);

    clock.advance(5ms);
    group->exportRow()->activate();
    drainEvents();
    ASSERT_TRUE(logger.getLogFilePath());
    EXPECT_NE(*logger.getLogFilePath(), *first) << "a new file on every tap";
    ASSERT_NE(openExportDialog(), nullptr);
    // The second dialog must show the new file's path, not the one from the first export.
    EXPECT_EQ(qobject_cast<SelectableText *>(openExportDialog()->content())->text(), *logger.getLogFilePath());
    EXPECT_EQ(events, (QStringList{"logs_exported", "logs_exported"}));
}

TEST_F(TroubleshootingGroupTest, NoLogFileMeansNoDialog)
{
    KestrevanLogger nowhere{QString()};
    TroubleshootingServices services;
    // Only the two log callbacks are set, so exporting has to work here without the others.
    services.startLogFile = [&nowhere] { nowhere.initialize(); };
    services.logFilePath = [&nowhere] { return nowhere.getLogFilePath(); };
    // The window owns this group, which therefore outlives the local logger its callbacks refer
    // to. They must not be called after the test body ends.
    auto *lonely = new TroubleshootingGroup(services, &window);
    lonely->exportLogs();
    drainEvents();
    EXPECT_EQ(openExportDialog(), nullptr);
    // Without a path the export ends silently: no dialog opens and the result line stays empty.
    EXPECT_EQ(lonely->exportResult()->text(), std::nullopt);
}

} // namespace
