/*
 * Drives a stat overview through its chips, web points and detail dock, and checks what each
 * focused stat shows. The hovered and pinned keys live in the test fixture: the view reports
 * changes through callbacks, and a new view is then built from the updated keys. The dock follows
 * the hovered key first, then the pinned one, and shows a summary when neither is set. Separate
 * checks cover score texts, share bars, rail tones, the categories shown and the timed grading
 * popup.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/ri_stat_detail.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_all_stats_view.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_radar.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"

#include <QApplication>
#include <QTest>

using namespace kestrevan;

namespace {

RiStat viewStat(const char *key, RiCategory category, std::optional<RiVerdict> verdict, bool judged, double score,
                int good = 50, int bad = 20)
{
    // An unjudged stat gets zero shares, games and tags whatever good and bad say. For a judged
    // one the tags 3 + 4 + 2 + 1 add up to its 10 games, which the tick strip test relies on, and
    // the default shares leave 100 - 50 - 20 = 30 neutral.
    RiStat stat;
    stat.key = QString::fromLatin1(key);
    stat.label = QStringLiteral("Label ") + stat.key;
    stat.shortLabel = stat.key.toUpper();
    stat.category = category;
    stat.verdict = verdict;
    stat.judged = judged;
    stat.score = score;
    stat.goodPct = judged ? good : 0;
    stat.badPct = judged ? bad : 0;
    stat.n = judged ? 10 : 0;
    stat.tags = judged ? RiTagCounts{3, 4, 2, 1} : kRiNoTags;
    return stat;
}

const QList<RiStat> &viewStats()
{
    // The order matters, because the tone test picks these by index. The last two both lack a
    // verdict but differ in kind: "plain" is judged, with shares that add up to 115, while "wards"
    // has no data at all.
    static const QList<RiStat> stats{
        viewStat("gpm", RiCategory::economy, RiVerdict::strength, true, 7),
        viewStat("deaths", RiCategory::survival, RiVerdict::areaToImprove, true, 3.25),
        viewStat("swing", RiCategory::survival, RiVerdict::inconsistent, true, 5),
        viewStat("plain", RiCategory::survival, std::nullopt, true, 6, 70, 45),
        viewStat("wards", RiCategory::supportContribution, std::nullopt, false, 0),
    };
    return stats;
}

class RoleInsightsAllStatsViewTest : public test::PerfSkinFixture {
protected:
    // The panel's side: hover and pin, rebuilding the view on each change.
    std::optional<QString> hovered;
    std::optional<QString> pinned;
    RoleInsightsAllStatsView *view = nullptr;

    // Makes a fresh view from the current keys and points the view member at it. Chips, docks and
    // tags found earlier belong to the previous view, so they must be looked up again after each
    // build.
    void build()
    {
        RiAllStatsOptions options;
        options.stats = viewStats();
        options.roleTitle = QStringLiteral("Carry");
        // The first text is the description and the second the grading note. Only gpm has an
        // entry, so the other stats exercise the fallback text and the missing grade info.
        options.rubrics = {{QStringLiteral("gpm"), {QStringLiteral("Gold per minute."), QStringLiteral("Against peers.")}}};
        options.hoveredKey = hovered;
        options.pinnedKey = pinned;
        // The callbacks only record the new state. Building here would swap the view while it is
        // still handling its own event, so the test rebuilds once the event has returned.
        options.onHover = [this](std::optional<QString> key) {
            hovered = key;
            rebuildLater = true;
        };
        options.onPin = [this](const QString &key) {
            // A second click on the pinned key clears the pin, and a click on another key moves
            // it.
            pinned = pinned == key ? std::nullopt : std::optional<QString>(key);
            rebuildLater = true;
        };
        options.graphBudget = 600;
        view = show(new RoleInsightsAllStatsView(std::move(options)), QSize(1280, 800));
    }
    void rebuild()
    {
        rebuildLater = false;
        build();
    }
    QWidget *dock() const { return view->findChild<QWidget *>(QStringLiteral("focus-dock")); }
    QString dockTag() const
    {
        // The role summary has no such tag, so an empty string means that no stat is in focus.
        auto *tag = dock()->findChild<PerfTag *>(QStringLiteral("dock-tag"));
        return tag ? tag->displayText() : QString();
    }
    void hoverChip(const char *key, bool enter)
    {
        auto *chip = view->findChild<PerfChip *>(QStringLiteral("chip-") + QString::fromLatin1(key));
        // A failed ASSERT leaves only this helper, not the calling test, so the test goes on with
        // the old view.
        ASSERT_TRUE(chip);
        if (enter) {
            QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            // The event goes to the chip's parent, the widget that reports hovers. sendEvent
            // delivers it before returning, so the hovered key is already up to date when the view
            // is rebuilt below.
            QApplication::sendEvent(chip->parentWidget(), &event);
        } else {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(chip->parentWidget(), &event);
        }
        rebuild();
    }

    bool rebuildLater = false;
};

TEST_F(RoleInsightsAllStatsViewTest, TheDockSumsUpFollowsAHoverAndFallsBackToThePin)
{
    build();
    ASSERT_TRUE(view->findChild<QWidget *>(QStringLiteral("role-summary")));
    EXPECT_EQ(view->findChild<DisplayText *>(QStringLiteral("summary-count"))->text(), QStringLiteral("5"));
    // The three counts add up to 3 of the 5 stats, as "plain" and "wards" have no verdict. The
    // wording does not change for a count of one.
    EXPECT_EQ(view->findChild<DisplayText *>(QStringLiteral("summary-sentence"))->text(),
              QStringLiteral("Every point is one stat: 1 strengths, 1 to improve, 1 swings. Hover a chip or a point, "
                             "and click a chip to pin it."));

    hoverChip("deaths", true);
    EXPECT_EQ(dockTag(), QStringLiteral("AREA TO IMPROVE"));
    // Nothing is pinned yet, so leaving the chip brings the summary back rather than a detail.
    hoverChip("deaths", false);
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("role-summary")));

    // Pin gpm by its chip, hover another, leave: back to the pin.
    QTest::mouseClick(view->findChild<PerfChip *>(QStringLiteral("chip-gpm")), Qt::LeftButton);
    // The click has only changed the pinned key. The chip looks selected and the dock shows its
    // stat once a view is built with that key.
    rebuild();
    EXPECT_TRUE(view->findChild<PerfChip *>(QStringLiteral("chip-gpm"))->isSelected());
    EXPECT_EQ(dockTag(), QStringLiteral("CONSISTENT STRENGTH"));
    hoverChip("swing", true);
    EXPECT_EQ(dockTag(), QStringLiteral("UNSTABLE SWING"));
    EXPECT_FALSE(view->findChild<PerfChip *>(QStringLiteral("chip-swing"))->isSelected()) << "hover alone selects no chip";
    hoverChip("swing", false);
    EXPECT_EQ(dockTag(), QStringLiteral("CONSISTENT STRENGTH"));

    // Clicking the selected chip unpins.
    QTest::mouseClick(view->findChild<PerfChip *>(QStringLiteral("chip-gpm")), Qt::LeftButton);
    // No rebuild is needed here, since the callback has already run inside the click and the key
    // itself is checked.
    EXPECT_FALSE(pinned);
}

TEST_F(RoleInsightsAllStatsViewTest, AClickOnAWebPointPinsNothing)
{
    build();
    auto *radar = view->findChild<RoleInsightsRadar *>();
    ASSERT_TRUE(radar);
    // The click lands inside the first point's hover area. Points react to hovering only, and
    // pinning is left to the chips.
    QTest::mouseClick(radar->hoverAreas()[0], Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_FALSE(pinned);
}

TEST_F(RoleInsightsAllStatsViewTest, DetailsShowTagsScoresSharesAndTicksByKind)
{
    struct Row {
        const char *key;
        const char *tag;
        bool judgedParts;
    };
    const Row rows[] = {
        {"gpm", "CONSISTENT STRENGTH", true},
        {"plain", "UNJUDGED", true},
        {"wards", "NO DATA", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        // Setting the key directly skips the hover events, which other tests cover. "plain" has no
        // verdict but is judged, so it is tagged UNJUDGED and still shows shares and ticks, while
        // "wards" shows neither.
        hovered = QString::fromLatin1(row.key);
        build();
        EXPECT_EQ(dockTag(), QString::fromLatin1(row.tag));
        EXPECT_EQ(bool(dock()->findChild<RiShareBar *>()), row.judgedParts);
        EXPECT_EQ(bool(dock()->findChild<RiTickStrip *>()), row.judgedParts);
        EXPECT_EQ(bool(dock()->findChild<QWidget *>(QStringLiteral("share-strong"))), row.judgedParts);
    }

    hovered = QStringLiteral("gpm");
    build();
    auto *strip = dock()->findChild<RiTickStrip *>();
    // One tick stands for one game: 3 + 4 + 2 + 1 = 10.
    EXPECT_EQ(strip->ticks().size(), 10);
    EXPECT_EQ(strip->countsText(), QStringLiteral("3 standout   4 solid   2 opportunity   1 critical, of 10 games"));
    EXPECT_TRUE(dock()->findChild<RiGradeInfo *>()) << "gpm's rubric has a grading note";
    const QList<DisplayText *> texts = dock()->findChildren<DisplayText *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](DisplayText *t) { return t->text() == QStringLiteral("7.0"); }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](DisplayText *t) { return t->text() == QStringLiteral("Gold per minute."); }));

    hovered = QStringLiteral("plain");
    build();
    EXPECT_FALSE(dock()->findChild<RiGradeInfo *>());
    const QList<DisplayText *> plainTexts = dock()->findChildren<DisplayText *>();
    EXPECT_TRUE(std::any_of(plainTexts.begin(), plainTexts.end(), [](DisplayText *t) {
        return t->text() == QStringLiteral("Judged stat from your recent games.");
    }));
}

TEST(RiStatDetailTest, ScoresSharesAndTonesFollowTheirTables)
{
    // A score shows at least one decimal and a second only when it is needed, so 7 becomes "7.0"
    // and 6.25 keeps both digits.
    const std::pair<double, const char *> scores[] = {{7, "7.0"}, {6.25, "6.25"}, {0, "0.0"}, {3.1, "3.1"}};
    for (const auto &[score, text] : scores)
        EXPECT_EQ(riScoreText(score), QString::fromLatin1(text));

    // good + bad above 100: neutral 0 and a bar of two parts.
    const RiShareBar over(viewStat("x", RiCategory::economy, std::nullopt, true, 5, 70, 45));
    const QList<RiShareBar::Part> parts = over.parts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].color, 0xFF44D37Au);
    EXPECT_EQ(parts[1].color, 0xFFFF4D4Du);
    EXPECT_DOUBLE_EQ(parts[1].to, 1.0);
    const RiShareBar three(viewStat("y", RiCategory::economy, std::nullopt, true, 5, 50, 20));
    ASSERT_EQ(three.parts().size(), 3);
    // The middle part is the neutral share, 100 - 50 - 20 = 30 percent of the bar.
    EXPECT_DOUBLE_EQ(three.parts()[1].to - three.parts()[1].from, 0.3);

    // The first two tones are the same colours as the good and bad parts of the share bar. "plain"
    // and "wards" get different tones although neither has a verdict, so the tone also depends on
    // whether a stat is judged.
    const std::pair<RiStat, QRgb> tones[] = {
        {viewStats()[0], 0xFF44D37A}, {viewStats()[1], 0xFFFF4D4D}, {viewStats()[2], 0xFFF5C542},
        {viewStats()[3], 0xFF8FA6C4}, {viewStats()[4], 0xFF7088A8},
    };
    for (const auto &[stat, tone] : tones)
        EXPECT_EQ(riRailToneOf(stat), tone) << stat.key.toStdString();
}

TEST_F(RoleInsightsAllStatsViewTest, ACategoryWithoutStatsHasNoGroupAndNoSector)
{
    build();
    // Five stats give three categories because three of them share survival. The rail groups and
    // the wheel's sectors have to agree with this list.
    const QList<RiCategory> categories = RoleInsightsAllStatsView::categoriesShown(viewStats());
    const std::vector<RiCategory> shown(categories.begin(), categories.end());
    const std::vector<RiCategory> expected{RiCategory::economy, RiCategory::survival, RiCategory::supportContribution};
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("rail-heroImpact")));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("rail-survival")));
    auto *radar = view->findChild<RoleInsightsRadar *>();
    ASSERT_TRUE(radar);
    EXPECT_EQ(radar->wheelLayer()->painter().sectorSemantics().size(), 3);
    // A hovered key wins over a pinned one, and the pin counts only while nothing is hovered.
    EXPECT_EQ(RoleInsightsAllStatsView::focusKeyOf(std::nullopt, QStringLiteral("p")), QStringLiteral("p"));
    EXPECT_EQ(RoleInsightsAllStatsView::focusKeyOf(QStringLiteral("h"), QStringLiteral("p")), QStringLiteral("h"));
}

TEST_F(RoleInsightsAllStatsViewTest, TheGradeInfoOpensOnAClickAndClosesAfterEightSeconds)
{
    hovered = QStringLiteral("gpm");
    build();
    auto *info = dock()->findChild<RiGradeInfo *>();
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->popup());
    QTest::mouseClick(info, Qt::LeftButton);
    test::drainEvents();
    QWidget *popup = info->popup();
    ASSERT_TRUE(popup);
    // The popup's position is mapped into the window so that it can be compared with the window's
    // edges and with the icon. It keeps 120 from the left and right edges and opens 18 below the
    // icon.
    const QRect placed(popup->mapTo(window.get(), QPoint(0, 0)), popup->size());
    EXPECT_GE(placed.left(), 120);
    EXPECT_LE(placed.right(), window->width() - 120);
    const int iconBottom = info->mapTo(window.get(), QPoint(0, info->height())).y();
    EXPECT_EQ(placed.top(), iconBottom + 18);
    // The clock is moved to 7900 ms and then to 8100 ms, one step either side of the eight
    // seconds. The popup is asked for anew each time, because the pointer taken above must not be
    // used once it has closed.
    advance(7900);
    test::drainEvents();
    EXPECT_TRUE(info->popup());
    advance(200);
    test::drainEvents();
    EXPECT_FALSE(info->popup());
}

} // namespace
