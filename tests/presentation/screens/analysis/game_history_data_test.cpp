/*
 * Checks how the game history table turns matches into rows of eight cells, from the copyable
 * match id to the local date and time. GameHistoryData::rows() gives one builder per match, and a
 * row's widgets exist only once its builder is called; most tests do this through HistoryRow,
 * which owns the cells and finds them by object name. Input starts as a complete JSON match with
 * single keys replaced or removed. Only the click test puts the row into a real table, since it
 * needs the table's tap handling and the clock.
 */
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "presentation/screens/analysis/game_sample_data/copyable_match_id.h"
#include "presentation/screens/analysis/game_sample_data/faction_leaf.h"
#include "presentation/screens/analysis/game_sample_data/game_history_data.h"
#include "core/theme/match_history_styles.h"
#include "presentation/widgets/custom/custom_table/common_table_row.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include "../../widgets/custom/perf_skin_fixture.h"
#include "scoped_time_zone.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace kestrevan;

namespace {

// A match as the service sends it, with `extra` over a complete base.
QJsonObject historyJson(const char *extra = "{}")
{
    QJsonObject json = QJsonDocument::fromJson(R"({
        "hero_id": 1, "hero_name": "Anti-Mage", "role": "carry", "facet": "", "is_radiant": true,
        "match_id": "7654321", "result": "won", "duration": "38:12", "kda": "12/3/8", "net_worth": 18234,
        "coached": true, "kestrevan_score": 7.5, "start_time": 1741208700
    })").object();
    // A key in extra replaces the one in the base but cannot take it away; historyMatchWithout()
    // does that. Text that does not parse gives an empty object, and the base then comes back
    // unchanged.
    const QJsonObject over = QJsonDocument::fromJson(extra).object();
    for (auto it = over.begin(); it != over.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

GameAnalysisMatchModel historyMatch(const char *extra = "{}")
{
    return GameAnalysisMatchModel::fromJson(historyJson(extra));
}

// The base without the given keys.
GameAnalysisMatchModel historyMatchWithout(const QStringList &keys)
{
    // Removing a key differs from sending it empty: the model has to supply its default.
    QJsonObject json = historyJson();
    for (const QString &key : keys)
        json.remove(key);
    return GameAnalysisMatchModel::fromJson(json);
}

// One row's cells, owned by the test.
struct HistoryRow {
    explicit HistoryRow(const GameAnalysisMatchModel &match, std::optional<double> average = std::nullopt)
    {
        const QList<TableRowBuilder> rows = GameHistoryData::rows({match}, average);
        // If there is not exactly one row, no cells are kept, and lookups then find nothing
        // instead of reading a wrong row.
        if (rows.size() == 1) {
            // Calling the builder creates the widgets. They go straight into unique pointers, as
            // no table takes them over here.
            for (QWidget *cell : rows.first()())
                cells.emplace_back(cell);
        }
    }

    template <typename T = QWidget> T *find(const char *name) const
    {
        // Cells are tried in column order. The cell itself is checked before its children because
        // findChild() looks only below a widget, and the KDA and net worth cells are themselves
        // the named labels.
        for (const auto &cell : cells) {
            if (cell->objectName() == QLatin1String(name))
                if (auto *self = qobject_cast<T *>(cell.get()))
                    return self;
            if (auto *child = cell->findChild<T *>(QString::fromLatin1(name)))
                return child;
        }
        return nullptr;
    }
    QString text(const char *name) const
    {
        const DisplayText *label = find<DisplayText>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The label must exist, since the pointer is used at once, unlike in text(). A style without a
    // colour gives 0.
    QRgb color(const char *name) const { return find<DisplayText>(name)->style().color.value_or(0); }

    std::vector<std::unique_ptr<QWidget>> cells;
};

class GameHistoryDataTest : public test::PerfSkinFixture {
protected:
    static void SetUpTestSuite()
    {
        // Loading may finish later than initialize() returns, so the wait runs until the table
        // reports itself loaded. A table already loaded in this process is left alone.
        const auto load = [](auto isLoaded, auto initialize) {
            if (!isLoaded()) {
                initialize();
                test::waitUntil([&] { return isLoaded(); });
            }
        };
        load(&HeroIconHelper::isLoaded, [] { HeroIconHelper::initialize(); });
        load(&RoleIconHelper::isLoaded, [] { RoleIconHelper::initialize(); });
        load(&FacetIconHelper::isLoaded, [] { FacetIconHelper::initialize(); });
    }

    // Expected colours come from the same style object as the rows, so a change of palette does
    // not break these tests.
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
};

TEST_F(GameHistoryDataTest, EveryMatchGivesEightCellsInOrderAndNoMatchesGiveNoRows)
{
    // An average on its own makes no row.
    EXPECT_TRUE(GameHistoryData::rows({}, 5.0).isEmpty());

    const QList<TableRowBuilder> rows =
        GameHistoryData::rows({historyMatch(R"({"match_id": "1"})"), historyMatch(R"({"match_id": "2"})")}, 5.0);
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        std::vector<std::unique_ptr<QWidget>> cells;
        for (QWidget *cell : rows[i]())
            cells.emplace_back(cell);
        ASSERT_EQ(cells.size(), 8u);
        // The id shows that rows keep the order of the matches: row 0 holds "1" and row 1 holds
        // "2".
        EXPECT_EQ(cells[0]->findChild<CopyableMatchId *>()->matchId(), QString::number(i + 1));
        EXPECT_NE(cells[1]->findChild<PgaV3ResultTag *>(), nullptr);
        EXPECT_NE(cells[2]->findChild<DisplayText *>(QStringLiteral("duration-text")), nullptr);
        // This cell and the next are the labels themselves, while the others wrap their label,
        // hence the different lookup.
        EXPECT_EQ(cells[3]->objectName(), QStringLiteral("kda-text"));
        EXPECT_EQ(cells[4]->objectName(), QStringLiteral("net-worth-text"));
        EXPECT_NE(cells[5]->findChild<DisplayText *>(QStringLiteral("coached-text")), nullptr);
        EXPECT_NE(cells[6]->findChild<DisplayText *>(QStringLiteral("score-text")), nullptr);
        EXPECT_NE(cells[7]->findChild<DisplayText *>(QStringLiteral("time-text")), nullptr);
    }
}

TEST_F(GameHistoryDataTest, TheScoreIsGreenAtOrAboveTheAverageAndShownUnrounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double score;
        std::optional<double> average;
        bool up;
        const char *text;
    };
    // The score counts as up when it is at least the average, and a missing average acts as 0: a
    // score of 0 is then up and -1 is down. A comparison with NaN is false, so it gives down. The
    // text keeps all digits, as 6.49 and 6.666666666666667 show.
    const Case cases[] = {
        {6.5, 6.5, true, "6.5"},          {6.49, 6.5, false, "6.49"},
        {0, std::nullopt, true, "0.0"},    {-1, std::nullopt, false, "-1.0"},
        {8, 7.99, true, "8.0"},            {6.666666666666667, 6.0, true, "6.666666666666667"},
        {6.0, nan, false, "6.0"},
    };
    for (const Case &c : cases) {
        // The -99 only labels a missing average in the failure message; the row gets the optional
        // itself.
        SCOPED_TRACE(testing::Message() << c.score << " vs " << c.average.value_or(-99));
        GameAnalysisMatchModel match = historyMatch();
        // Set on the model directly, so the exact double reaches the row without passing through
        // JSON text.
        match.kestrevanScore = c.score;
        const HistoryRow row(match, c.average);
        EXPECT_EQ(row.text("score-text"), QString::fromLatin1(c.text));
        EXPECT_EQ(row.color("score-text"), c.up ? st.win : st.loss);
        const auto *icon = row.find<SvgIconView>("score-icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->path(), c.up ? QStringLiteral(":/assets/icons/trending_up.svg")
                                     : QStringLiteral(":/assets/icons/trending_down.svg"));
        EXPECT_EQ(icon->tint(), c.up ? st.win : st.loss);
    }
}

TEST_F(GameHistoryDataTest, CellsShowTheMatchAsReceived)
{
    struct Case {
        const char *json;
        const char *duration;
        const char *kda;
        const char *netWorth;
        const char *result;
    };
    // Net worth has no thousands separators, and 0 is printed, while an empty duration or KDA
    // stays empty. The result is matched in any letter case, so "WON" gives W.
    const Case cases[] = {
        {"{}", "38:12", "12/3/8", "18234", "W"},
        {R"({"net_worth": 0, "duration": "", "kda": "", "result": "lost"})", "", "", "0", "L"},
        {R"({"net_worth": 1234567, "result": "WON"})", "38:12", "12/3/8", "1234567", "W"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const HistoryRow row(historyMatch(c.json));
        EXPECT_EQ(row.text("duration-text"), QString::fromLatin1(c.duration));
        EXPECT_EQ(row.text("kda-text"), QString::fromLatin1(c.kda));
        EXPECT_EQ(row.text("net-worth-text"), QString::fromLatin1(c.netWorth));
        // Net worth has the winning colour in each case, the lost match with 0 included.
        EXPECT_EQ(row.color("net-worth-text"), st.win);
        EXPECT_EQ(row.find<PgaV3ResultTag>("result-tag")->text(), QString::fromLatin1(c.result));
    }
}

TEST_F(GameHistoryDataTest, MissingFlagsShowAsNotCoachedAndDire)
{
    const HistoryRow present(historyMatch());
    EXPECT_EQ(present.text("coached-text"), QStringLiteral("Yes"));
    EXPECT_EQ(present.color("coached-text"), st.win);
    EXPECT_EQ(present.find<FactionLeaf>("faction-leaf")->accessibleName(), QStringLiteral("Radiant"));

    // Both keys are absent here, not false, and the row reads them as a plain no and as Dire.
    const HistoryRow missing(historyMatchWithout({QStringLiteral("coached"), QStringLiteral("is_radiant")}));
    EXPECT_EQ(missing.text("coached-text"), QStringLiteral("No"));
    EXPECT_EQ(missing.color("coached-text"), st.loss);
    const auto *thumb = missing.find<SvgIconView>("coached-icon");
    EXPECT_EQ(thumb->path(), QStringLiteral(":/assets/icons/thumb_down.svg"));
    EXPECT_EQ(thumb->tint(), st.loss);
    const FactionLeaf *leaf = missing.find<FactionLeaf>("faction-leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->letter(), QStringLiteral("D"));
    EXPECT_EQ(leaf->accessibleName(), QStringLiteral("Dire"));
    EXPECT_EQ(leaf->leafPath(), QStringLiteral(":/assets/icons/red_leaf.svg"));
    EXPECT_EQ(leaf->tint(), st.loss);
    // Equal path text would not show that the picture is there, so the resource itself is looked
    // up too.
    EXPECT_TRUE(SvgIcon::exists(leaf->leafPath()));
}

TEST_F(GameHistoryDataTest, TheHeroCellsPicturesAndIcons)
{
    struct Case {
        const char *json;
        bool roleIcon;
        bool facetIcon;
        bool portraitPlaceholder;
    };
    const Case cases[] = {
        // Hero pictures do not ship: a known hero's picture fails and shows the placeholder.
        {"{}", true, false, true},
        // No picture path at all: the fallback background, which loads.
        {R"({"hero_id": 0, "role": "jungler"})", false, false, false},
        {R"({"facet": "no_such_facet"})", true, true, true},
        {R"({"facet": "abaddon_death_dude"})", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const HistoryRow row(historyMatch(c.json));
        // A role the table does not know, such as "jungler", gives no icon widget at all.
        EXPECT_EQ(row.find<SvgIconView>("role-icon") != nullptr, c.roleIcon);
        const auto *facet = row.find<HeroPortrait>("facet-icon");
        // A non-empty facet key is enough for an icon widget, even an unknown one; its picture
        // then falls back to the placeholder.
        EXPECT_EQ(facet != nullptr, c.facetIcon);
        if (facet)
            EXPECT_TRUE(facet->showsPlaceholder());
        const auto *portrait = row.find<HeroPortrait>("hero-portrait");
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(portrait->showsPlaceholder(), c.portraitPlaceholder);
        EXPECT_EQ(row.text("hero-name"), QStringLiteral("Anti-Mage"));
    }
    // prepare() exposes the path itself, which the row test can judge only by whether a
    // placeholder is shown.
    EXPECT_EQ(GameHistoryData::prepare(historyMatch(R"({"hero_id": 0})"), std::nullopt).portraitPath,
              QStringLiteral("assets/images/Background Image.png"));
    // No facet key at all is the same as an empty one.
    const HistoryRow absent(historyMatchWithout({QStringLiteral("facet")}));
    EXPECT_EQ(absent.find<HeroPortrait>("facet-icon"), nullptr);
}

TEST_F(GameHistoryDataTest, DateAndTimeAreLocal)
{
    struct Case {
        const char *zone;
        const char *json;
        const char *date;
        const char *time;
    };
    // 1741208700 is 21:05 UTC on 5 March 2025, shown on a 12 hour clock. EST5 is five hours behind
    // UTC, so second 0 falls on the evening before, at 07:00 PM on 31 December 1969.
    const Case cases[] = {
        {"UTC0", "{}", "5 Mar 2025", "09:05 PM"},
        {"UTC0", R"({"start_time": 0})", "1 Jan 1970", "12:00 AM"},
        {"EST5", R"({"start_time": 0})", "31 Dec 1969", "07:00 PM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.json);
        // Set before the row is built, because the texts are made then, and held until the case
        // ends.
        test::ScopedTimeZone zone(c.zone);
        const HistoryRow row(historyMatch(c.json));
        EXPECT_EQ(row.text("date-text"), QString::fromLatin1(c.date));
        EXPECT_EQ(row.text("time-text"), QString::fromLatin1(c.time));
        EXPECT_EQ(row.color("time-text"), st.muted);
    }
    test::ScopedTimeZone zone("UTC0");
    // Without a start time the match counts as starting at second 0, so a date is still shown.
    const HistoryRow missing(historyMatchWithout({QStringLiteral("start_time")}));
    EXPECT_EQ(missing.text("date-text"), QStringLiteral("1 Jan 1970"));
}

TEST_F(GameHistoryDataTest, AClickCopiesTheIdStaysGreenUntil1400MsAfterTheLastAndNeverTapsTheRow)
{
    std::vector<int> taps;
    CommonTableInputs inputs;
    // Eight columns to match the eight cells of a row, the first one wider for the id.
    for (int i = 0; i < 8; ++i)
        inputs.columns.append({QStringLiteral("C%1").arg(i), i == 0 ? 14 : 10, Qt::AlignHCenter, {}});
    inputs.rows = GameHistoryData::rows({historyMatch()}, 7.0);
    inputs.onRowTap = [&taps](int index) { taps.push_back(index); };
    inputs.revealKey = QStringLiteral("test.history_rows");
    auto *table = show(new CommonTableWidget(std::move(inputs)), QSize(1440, 900));
    advance(1000); // past the entrance
    CommonTableRow *row = table->rowAt(0);
    ASSERT_NE(row, nullptr);
    auto *copy = row->findChild<CopyableMatchId *>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->color(), st.muted);
    EXPECT_EQ(copy->iconPath(), QStringLiteral(":/assets/icons/copy.svg"));

    // A known text goes in first, so the later check cannot pass on what was already in the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(3, copy->height() / 2));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("7654321"));
    EXPECT_TRUE(copy->isCopied());
    EXPECT_EQ(copy->color(), st.win);
    EXPECT_EQ(copy->iconPath(), QStringLiteral(":/assets/icons/check.svg"));
    // The id handles the click itself and the row does not see it as a tap.
    EXPECT_TRUE(taps.empty());

    advance(1000);
    // The second click comes 1000 ms after the first and starts the 1400 ms again. Counted from
    // the first click, the mark would end at 1400; the checks at 2399 and 2400 show that it lasts
    // until the later time.
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(3, copy->height() / 2));
    advance(1399);
    EXPECT_TRUE(copy->isCopied());
    advance(1);
    EXPECT_FALSE(copy->isCopied());
    EXPECT_EQ(copy->color(), st.muted);
    EXPECT_TRUE(taps.empty());

    // Elsewhere on the row the click opens the match.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    // One tap in all, with the row's index: neither click on the id was passed on late.
    EXPECT_EQ(taps, std::vector<int>{0});
}

TEST_F(GameHistoryDataTest, ALongIdGivesWayWhileTheIconStays)
{
    CopyableMatchId id(QStringLiteral("123456789012345678901234567890"));
    // At its preferred size the whole id fits, so nothing is cut.
    id.resize(id.sizeHint());
    EXPECT_EQ(id.shownText(), id.matchId());
    // Thirty pixels above the minimum leave room for part of the id, which then ends in an
    // ellipsis (U+2026).
    id.resize(id.minimumSizeHint().width() + 30, id.height());
    EXPECT_TRUE(id.shownText().endsWith(QChar(0x2026))) << id.shownText().toStdString();
    // The smaller minimum is what allows a layout to squeeze the id in a narrow column.
    EXPECT_LT(id.minimumSizeHint().width(), id.sizeHint().width());
}

} // namespace
