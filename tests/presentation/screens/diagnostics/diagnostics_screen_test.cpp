/*
 * Drives the diagnostics screen through showing, copying, refreshing and closing. The resolver
 * holds lookups until a test calls `answerAll`, which keeps a collection open so that the states
 * before and after it can be checked separately. The fixture records copies, back presses and
 * session reads, and steps its own clock, so the two-second notice can be checked to the
 * millisecond.
 */
#include "presentation/screens/diagnostics/diagnostics_screen.h"

#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/display/selectable_text.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "temp_dir.h"
#include "wait.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Answers each lookup when the test says so.
class HeldResolver final : public HostResolver {
public:
    void lookup(const QString &, QObject *context, Done done) override
    {
        pending << std::make_pair(QPointer<QObject>(context), done);
    }
    void answerAll()
    {
        // The list is emptied before the calls, so a lookup started by a callback joins the new
        // list and does not change the one being walked.
        const auto answers = std::exchange(pending, {});
        for (const auto &[context, done] : answers)
            if (context)
                done(HostLookup{1, std::nullopt});
    }

    // The guarded pointer turns null when the requester is destroyed, and `answerAll` then skips
    // that request.
    QList<std::pair<QPointer<QObject>, Done>> pending;
};

class DiagnosticsScreenTest : public MotionTest {
protected:
    // Instant animation is a static setting shared by the whole process, so the destructor
    // switches it off again for the tests that follow.
    DiagnosticsScreenTest() { AnimationTicker::setInstant(true); }
    ~DiagnosticsScreenTest() override { AnimationTicker::setInstant(false); }

    std::unique_ptr<DiagnosticsScreen> make()
    {
        DiagnosticsScreenServices services;
        services.sources.applicationSupport = [this] { return support.path(); };
        services.sources.apiHost = QStringLiteral("api.example.test");
        services.sources.resolver = resolver;
        services.sources.clock = &clock;
        // The session is read when a report is written, so this count tells a test how many
        // collections got that far.
        services.sources.session = [this] {
            ++sessionReads;
            return DiagnosticsSessionFacts{};
        };
        services.clock = &clock;
        services.copyToClipboard = [this](const QString &text) { copies << text; };
        services.goBack = [this] { ++backs; };
        auto screen = std::make_unique<DiagnosticsScreen>(services);
        screen->resize(1000, 800);
        return screen;
    }

    TempDir support;
    std::shared_ptr<HeldResolver> resolver = std::make_shared<HeldResolver>();
    QStringList copies;
    int backs = 0;
    int sessionReads = 0;
};

TEST_F(DiagnosticsScreenTest, TheFirstShowCollectsWithTheLoaderAndCopyDisabled)
{
    auto screen = make();
    EXPECT_TRUE(resolver->pending.isEmpty()) << "nothing before it shows";
    screen->show();
    EXPECT_TRUE(screen->isCollecting());
    EXPECT_TRUE(screen->loader()->isVisible());
    EXPECT_EQ(screen->loader()->label(), QStringLiteral("Collecting diagnostics"));
    EXPECT_FALSE(screen->copyButton()->isEnabled());
    EXPECT_TRUE(screen->refreshButton()->isEnabled());
    EXPECT_EQ(screen->copyButton()->toolTip(), QStringLiteral("Copy to clipboard"));
    EXPECT_EQ(screen->refreshButton()->toolTip(), QStringLiteral("Refresh"));

    // The lookup need not have started when `show` returns. Answering an empty list would do
    // nothing and leave the collection open.
    ASSERT_TRUE(waitUntil([&] { return !resolver->pending.isEmpty(); }));
    resolver->answerAll();
    ASSERT_TRUE(waitUntil([&] { return !screen->isCollecting(); }));
    EXPECT_FALSE(screen->loader()->isVisible());
    EXPECT_TRUE(screen->reportText()->isVisible());
    EXPECT_TRUE(screen->report().startsWith(QString(35, QChar(0x2550)) + QStringLiteral("\nKESTREVAN DIAGNOSTICS\n")));
    EXPECT_EQ(screen->reportText()->text(), screen->report());
    EXPECT_TRUE(screen->copyButton()->isEnabled());

    screen->hide();
    screen->show();
    EXPECT_FALSE(screen->isCollecting()) << "only the first show collects";

    screen->backButton()->activate();
    EXPECT_EQ(backs, 1);
}

TEST_F(DiagnosticsScreenTest, CopyingAgainWithinTwoSecondsKeepsTheNoticeTwoSecondsMore)
{
    auto screen = make();
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !resolver->pending.isEmpty(); }));
    resolver->answerAll();
    ASSERT_TRUE(waitUntil([&] { return !screen->isCollecting(); }));

    screen->copyButton()->activate();
    EXPECT_EQ(copies, QStringList{screen->report()});
    EXPECT_TRUE(screen->showsCopiedNotice());
    EXPECT_EQ(screen->notice()->currentKey(), QStringLiteral("copied"));
    // The first copy is at 0 ms and the second at 1500 ms, so the notice must last until 3500 ms.
    // It is still there at 3499 and gone one millisecond later; without a restart it would have
    // ended at 2000.
    advance(1500);
    screen->copyButton()->activate();
    advance(1999);
    EXPECT_TRUE(screen->showsCopiedNotice());
    advance(1);
    EXPECT_FALSE(screen->showsCopiedNotice());
    EXPECT_EQ(screen->notice()->currentKey(), QString());
    EXPECT_EQ(copies.size(), 2);
}

TEST_F(DiagnosticsScreenTest, ClosingDuringACollectionTouchesNothing)
{
    auto screen = make();
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !resolver->pending.isEmpty(); }));
    // Destroys the screen while its lookup is held. Neither the late answer nor the time passing
    // afterwards may lead to a written report.
    screen.reset();
    resolver->answerAll();
    advance(10000);
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(sessionReads, 0) << "the report was never written";
}

TEST_F(DiagnosticsScreenTest, RefreshDuringACollectionShowsEachReportAsItEnds)
{
    auto screen = make();
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return resolver->pending.size() == 1; }));
    // Refreshing does not cancel the running collection: two lookups are now held at once. Both
    // are answered together, and the two session reads show that both reports were written.
    screen->refreshButton()->activate();
    ASSERT_TRUE(waitUntil([&] { return resolver->pending.size() == 2; }));
    resolver->answerAll();
    ASSERT_TRUE(waitUntil([&] { return sessionReads == 2; }));
    EXPECT_FALSE(screen->isCollecting());
    EXPECT_TRUE(screen->refreshButton()->isEnabled());
}

} // namespace
