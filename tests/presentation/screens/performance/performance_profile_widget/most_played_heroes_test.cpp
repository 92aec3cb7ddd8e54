/*
 * Checks the most-played-heroes table, from the texts of its numbers up to scrolling, entrance and
 * hover. mostPlayedHero() makes a model with fixed averages, and the tests hand such models either
 * to MostPlayedHeroesData, which turns one into cell widgets, or to the whole widget at a chosen
 * table width. The number of heroes decides between a plain column and a bounded list that builds
 * its rows as needed, and the table width decides whether there is a sideways scroller. Hero and
 * role tables are loaded before the first test, since icon paths are looked up in them.
 */
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_hero_row.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_hero_widget.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/scrolling/horizontal_scroller.h"
#include "presentation/widgets/custom/scrolling/lazy_list.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/motion/reveal_group.h"

#include "../../../widgets/custom/perf_skin_fixture.h"
#include "game_data_tables.h"

#include <QApplication>
#include <QEnterEvent>

#include <memory>

using namespace kestrevan;

namespace {

// The name holds HTML tags, so a test can tell whether a cell keeps it letter for letter.
MostPlayedHeroModel mostPlayedHero(qint64 id, QStringList roles = {QStringLiteral("Carry")})
{
    MostPlayedHeroModel hero;
    hero.heroId = id;
    hero.hero = QStringLiteral("<b>Hero %1</b>").arg(id);
    hero.roles = std::move(roles);
    hero.avgNetWorth = 15250;
    hero.avgXpm = 600;
    hero.avgLastHits = 145.2;
    hero.avgDenies = 8;
    hero.kda = QStringLiteral("7.1/3.0/9.4");
    hero.avgKestrevanScore = 6.25;
    return hero;
}

// Ids run from 1 to count, so no two heroes share one; a count of 0 gives an empty list.
QList<MostPlayedHeroModel> mostPlayedHeroes(int count)
{
    QList<MostPlayedHeroModel> heroes;
    for (int i = 0; i < count; ++i)
        heroes.append(mostPlayedHero(i + 1));
    return heroes;
}

// Takes only the cells that are a DisplayText themselves. The hero cell is built from several
// widgets and is passed over, which is why six cells give five texts.
QStringList mostPlayedTexts(const QList<QWidget *> &cells)
{
    QStringList texts;
    for (QWidget *cell : cells) {
        if (auto *text = qobject_cast<DisplayText *>(cell))
            texts.append(text->text());
    }
    return texts;
}

class MostPlayedHeroesTest : public test::PerfSkinFixture {
protected:
    // Runs once for the whole suite: the tests only read from these tables, so one load serves
    // them all.
    static void SetUpTestSuite()
    {
        test::loadGameDataTable<HeroIconHelper>();
        test::loadGameDataTable<RoleIconHelper>();
    }

    // tableWidth is the room inside the panel, not the size of the widget: a table of 1000 px is
    // shown in a widget of 1048 px.
    MostPlayedHeroWidget *widget(int heroes, int tableWidth = 1000)
    {
        // The panel's padding is 24 px on each side.
        return show(new MostPlayedHeroWidget(mostPlayedHeroes(heroes)), QSize(tableWidth + 48, 800));
    }
};

TEST_F(MostPlayedHeroesTest, NumbersAreWrittenAsTheTableShowsThem)
{
    struct Case {
        double netWorth;
        const char *text;
    };
    // Below 1000 the value keeps one decimal; from 1000 on it is divided by 1000 and gets a k. The
    // halves go up: 15250 is 15.25 and becomes 15.3k, and 1050 becomes 1.1k, while 1049.99 stays
    // at 1.0k.
    const Case cases[] = {
        {999.9, "999.9"}, {1000, "1.0k"}, {12345, "12.3k"}, {15250, "15.3k"}, {950, "950.0"}, {1049.99, "1.0k"},
        {1050, "1.1k"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MostPlayedHeroesData::formatNetWorth(c.netWorth), QString::fromLatin1(c.text)) << c.netWorth;
    EXPECT_EQ(MostPlayedHeroesData::formatLhDn(145.2, 8), QStringLiteral("145.2 / 8.0"));

    const QList<QWidget *> cells = MostPlayedHeroesData::cells(mostPlayedHero(1));
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(mostPlayedTexts(cells), QStringList({QStringLiteral("15.3k"), QStringLiteral("600.0"),
                                                   QStringLiteral("145.2 / 8.0"), QStringLiteral("7.1/3.0/9.4"),
                                                   QStringLiteral("6.25")}));
    // No layout or parent has taken the cells over, so the test deletes them itself.
    qDeleteAll(cells);
}

TEST_F(MostPlayedHeroesTest, TheHeroCellShowsThePortraitNameAndRoleIcons)
{
    struct Case {
        qint64 heroId;
        QStringList roles;
        QStringList icons;
        int slashes;
    };
    // A key without an icon becomes an empty string before it reaches assetFile().
    const auto iconOf = [](const char *key) {
        return assetFile(RoleIconHelper::getRoleIconPath(QString::fromLatin1(key)).value_or(QString()));
    };
    const QString soft = iconOf("soft support");
    const QString carry = iconOf("carry");
    // Pins one path in full; if the lookup gave nothing, the expected paths below would be empty
    // too and could match an empty result.
    ASSERT_EQ(soft, QStringLiteral(":/assets/images/roles/soft_support.svg"));
    // "Soft_Support" and " Carry " find their icons despite the capitals, the underscore and the
    // outer spaces. Slashes stand between roles only, so two roles have one and a single role or
    // an empty list has none.
    const Case cases[] = {
        {1, {QStringLiteral("Soft_Support"), QStringLiteral(" Carry ")}, {soft, carry}, 1},
        {1, {QStringLiteral("Carry")}, {carry}, 0},
        {1, {}, {}, 0},
        // An unknown role keeps an empty box in its place.
        {1, {QStringLiteral("Jungler")}, {QString()}, 0},
        {987654, {QStringLiteral("Mid")}, {iconOf("mid")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.heroId << " " << c.roles.join(',').toStdString());
        // The cell has no parent, so the unique_ptr deletes it at the end of each pass.
        std::unique_ptr<QWidget> cell(MostPlayedHeroesData::heroCell(mostPlayedHero(c.heroId, c.roles)));
        QStringList icons;
        for (SvgIconView *icon : cell->findChildren<SvgIconView *>())
            icons.append(icon->path());
        EXPECT_EQ(icons, c.icons);
        int slashes = 0;
        for (DisplayText *text : cell->findChildren<DisplayText *>())
            slashes += text->text() == QStringLiteral("/");
        EXPECT_EQ(slashes, c.slashes);
        auto *portrait = cell->findChild<HeroPortrait *>(QStringLiteral("hero-portrait"));
        ASSERT_NE(portrait, nullptr);
        EXPECT_DOUBLE_EQ(portrait->cornerRadius(), 2.0);
        // No hero pictures ship with the app: known and unknown heroes show the placeholder.
        EXPECT_TRUE(portrait->showsPlaceholder());
        // Names from the service are plain text.
        EXPECT_EQ(cell->findChild<DisplayText *>(QStringLiteral("hero-name"))->text(),
                  QStringLiteral("<b>Hero %1</b>").arg(c.heroId));
    }
    EXPECT_TRUE(MostPlayedHeroesData::heroIconFile(987654).isEmpty()) << "an unknown hero gives an empty path";
    // Hero 1 has a path although its cell showed the placeholder: the path comes from the table,
    // whether or not a picture lies behind it.
    EXPECT_TRUE(MostPlayedHeroesData::heroIconFile(1).startsWith(QStringLiteral(":/assets/")));
}

// Six is the largest count laid out through rowGroup(); from seven on rowList() takes over. The
// accessor of the layout not in use returns null, so a caller has to check it.
TEST_F(MostPlayedHeroesTest, SixRowsStandInAColumnAndASeventhMakesA384PxList)
{
    MostPlayedHeroWidget *six = widget(6);
    ASSERT_NE(six->rowGroup(), nullptr);
    EXPECT_EQ(six->rowList(), nullptr);
    EXPECT_EQ(six->rowGroup()->reveals().size(), 6);
    EXPECT_EQ(six->heading()->eyebrow()->text(), QStringLiteral("TOP PICKS"));
    EXPECT_EQ(six->header()->labels().first()->text(), QStringLiteral("HERO"));

    MostPlayedHeroWidget *seven = widget(7);
    EXPECT_EQ(seven->rowGroup(), nullptr);
    ASSERT_NE(seven->rowList(), nullptr);
    EXPECT_TRUE(seven->rowList()->isBounded());
    EXPECT_EQ(seven->rowList()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Seven rows may need less than the limit, so only the upper bound is checked here; the forty
    // rows below fill it exactly.
    EXPECT_LE(seven->rowList()->height(), 384);

    MostPlayedHeroWidget *many = widget(40);
    EXPECT_EQ(many->rowList()->height(), 384);
    EXPECT_LT(many->rowList()->builtCount(), 12) << "only the rows in view are built";

    // An empty table still takes the column layout: the group exists without rows, and the header
    // keeps its six labels.
    MostPlayedHeroWidget *none = widget(0);
    ASSERT_NE(none->rowGroup(), nullptr);
    EXPECT_TRUE(none->rowGroup()->reveals().isEmpty());
    EXPECT_EQ(none->header()->labels().size(), 6);
}

TEST_F(MostPlayedHeroesTest, Below900PxTheTableScrollsSidewaysAtAFixed900)
{
    // 899 and 900 lie on either side of the limit. At 899 the header keeps its 900 px inside the
    // scroller; at 900 it fits and no scroller is made.
    MostPlayedHeroWidget *narrow = widget(3, 899);
    EXPECT_TRUE(narrow->isNarrow());
    ASSERT_NE(narrow->horizontalScroller(), nullptr);
    EXPECT_EQ(narrow->header()->width(), 900);

    MostPlayedHeroWidget *wide = widget(3, 900);
    EXPECT_FALSE(wide->isNarrow());
    EXPECT_EQ(wide->horizontalScroller(), nullptr);
    EXPECT_EQ(wide->header()->width(), 900);
    // The hero label stands over the names: 12 px of row padding, then the portrait and its gap.
    EXPECT_EQ(wide->header()->labels().first()->x(), 12 + 52);
}

// The order of the two widgets matters: the first uses up the entrance, and the second, built
// later in the same process, finds its rows already at rest.
TEST_F(MostPlayedHeroesTest, RowsEnterOncePerProcessAndHoverFillsThem)
{
    MostPlayedHeroWidget *first = widget(8);
    LazyList *list = first->rowList();
    ASSERT_NE(list, nullptr);
    // Seven of the eight rows are looked at, enough to include the first one after the staggered
    // six.
    for (int i = 0; i < 7; ++i) {
        auto *reveal = qobject_cast<Reveal *>(list->builtItem(i));
        ASSERT_NE(reveal, nullptr) << i;
        EXPECT_EQ(reveal->isAtRest(), i >= 6) << "six staggered rows, the rest at once: " << i;
        // 30 ms more for each row: 0 for the first, 60 for the third, 150 for the sixth.
        if (i < 6) {
            EXPECT_EQ(reveal->options().delay, std::chrono::milliseconds(30 * i));
        }
        EXPECT_DOUBLE_EQ(reveal->options().distance, 8.0);
    }
    MostPlayedHeroWidget *second = widget(3);
    for (Reveal *reveal : second->rowGroup()->reveals())
        EXPECT_TRUE(reveal->isAtRest());

    // Three heroes use the column, so each row is the child of a Reveal in the group.
    auto *row = qobject_cast<MostPlayedHeroRow *>(second->rowGroup()->revealAt(0)->child());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cells().size(), 6);
    // The events go straight to the row, so no real pointer is needed. The three points are the
    // local, scene and global positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovered());
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->isHovered());
}

} // namespace
