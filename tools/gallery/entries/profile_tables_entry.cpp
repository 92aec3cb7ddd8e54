// The profile's and the match history's tables: the common table with its loading row, the
// faction win-rate card and the most played heroes table, each on the page as a screen shows it.
#include "../gallery_registry.h"
#include "goal_fixtures.h"
#include "page_surface.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/color_tokens.h"
#include "core/theme/perf_type.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/faction_winrate_card.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_hero_widget.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"
#include "presentation/widgets/display/display_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// A cell as the history rows lay theirs out: the text between 14 px of padding above and below.
QWidget *tableText(const QString &text, QRgb color, Qt::Alignment alignment)
{
    // The cell is returned without a parent, so whoever receives it takes ownership. The layout
    // passes the text widget to the cell, and deleting the cell deletes both.
    auto *cell = new QWidget;
    auto *layout = new QVBoxLayout(cell);
    // The & binds before the ?:, so a left-aligned cell gets 12 px on its left and a centred one
    // gets 0, which keeps centred text in the middle of its column.
    layout->setContentsMargins(alignment & Qt::AlignLeft ? 12 : 0, 14, 0, 14);
    // The colour is captured by value because the style function can be called again after this
    // function has returned. AlignVCenter is added here, so callers pass a horizontal alignment
    // alone.
    layout->addWidget(
        new DisplayText(text, [color] { return PerfType::number().withColor(color); }, alignment | Qt::AlignVCenter, 1));
    return cell;
}

// Match-like rows: hero, result, duration, K/D/A, net worth, coached, score, date.
TableRowBuilder historyRow(int i)
{
    // The row is handed over as a function that makes new widgets at each call, with the index
    // copied into it. The order of the cells has to match the order of the columns in
    // CommonTablePage, since nothing else ties a cell to its heading.
    return [i] {
        // Of the five rows the page asks for, 1 and 4 are losses and 0, 2 and 3 are wins, so both
        // result colours show.
        const bool won = i % 3 != 1;
        // Row 1 reads "Hero 2", LOSS, "32m 13s", "8/3/10", "15.1k", "Yes", "6.1", "19 Mar 2025".
        // The formulas suit small indexes: from 12 on the assists turn negative, and at 20 the day
        // reaches 0.
        return QList<QWidget *>{
            tableText(QStringLiteral("Hero %1").arg(i + 1), tokens::textStrong, Qt::AlignLeft),
            tableText(won ? QStringLiteral("WIN") : QStringLiteral("LOSS"), won ? tokens::positive : tokens::danger,
                      Qt::AlignHCenter),
            tableText(QStringLiteral("%1m %2s").arg(31 + i).arg(12 + i), tokens::textBody, Qt::AlignHCenter),
            tableText(QStringLiteral("%1/%2/%3").arg(7 + i).arg(3).arg(11 - i), tokens::textBody, Qt::AlignHCenter),
            tableText(QStringLiteral("%1.%2k").arg(14 + i).arg(i), tokens::textBody, Qt::AlignHCenter),
            tableText(i % 2 ? QStringLiteral("Yes") : QStringLiteral("No"), tokens::textMuted, Qt::AlignHCenter),
            tableText(QStringLiteral("%1.%2").arg(5 + i % 4).arg(i), tokens::accent, Qt::AlignHCenter),
            tableText(QStringLiteral("%1 Mar 2025").arg(20 - i), tokens::textMuted, Qt::AlignHCenter),
        };
    };
}

class CommonTablePage final : public PageSurface {
public:
    CommonTablePage()
    {
        CommonTableInputs inputs;
        // Eight columns for the eight cells of historyRow. Adding or moving one here means doing
        // the same there.
        inputs.columns = {
            {QStringLiteral("Hero"), 14, Qt::AlignLeft, QMargins(50, 0, 0, 0)},
            {QStringLiteral("Result"), 8, Qt::AlignHCenter, {}},
            {QStringLiteral("Duration"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("K/D/A"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("Net worth"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("Coached"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("Kestrevan score"), 14, Qt::AlignHCenter, {}},
            {QStringLiteral("Match date & time"), 14, Qt::AlignHCenter, {}},
        };
        // Only the builders are stored here; the cells come into being when a builder is called.
        for (int i = 0; i < 5; ++i)
            inputs.rows.append(historyRow(i));
        inputs.storageKey = QStringLiteral("gallery_history_table");
        // Both flags are set by hand and nothing on this page fetches rows or clears them, so the
        // loading row stays in view for as long as the page does.
        inputs.hasMore = true;
        inputs.isLoadingMore = true;
        inputs.revealKey = QStringLiteral("gallery.common_table");
        auto *column = new QVBoxLayout(this);
        const int margin = int(AppDimensions::spaceXl());
        column->setContentsMargins(margin, margin, margin, margin);
        // The inputs are moved into the table, so they must not be read after this line. The
        // layout already belongs to the page, which makes the page the table's parent.
        column->addWidget(new CommonTableWidget(std::move(inputs)));
        // The stretch takes the height that is left over, which keeps the table at the top.
        column->addStretch(1);
    }
};

// The averages are worked out from the number of games, so each row differs without a table of
// figures. For 14 games: net worth 9000 + 17507 = 26507, XPM 480 + 168 = 648, last hits 134.4,
// denies 6 + 4 = 10, K/D/A "7.2/3.1/8.4" and score 6.9.
MostPlayedHeroModel galleryHero(qint64 id, const char *name, QStringList roles, int games)
{
    MostPlayedHeroModel hero;
    hero.heroId = id;
    hero.hero = QString::fromLatin1(name);
    hero.roles = std::move(roles);
    hero.gamesPlayed = games;
    hero.avgNetWorth = 9000 + 1250.5 * games;
    hero.avgXpm = 480 + 12 * games;
    hero.avgLastHits = 120.4 + games;
    hero.avgDenies = 6 + games % 5;
    hero.kda = QStringLiteral("%1/%2/%3").arg(5.2 + games % 4).arg(3.1).arg(8.4);
    // Dividing by 10.0 keeps the fraction: 14 games add 1.4, where a division of integers would
    // add 1.
    hero.avgKestrevanScore = 5.5 + games / 10.0;
    return hero;
}

class FactionCardPage final : public PageSurface {
public:
    FactionCardPage()
    {
        auto *column = new QVBoxLayout(this);
        const int margin = int(AppDimensions::spaceXl());
        column->setContentsMargins(margin, margin, margin, margin);
        column->setSpacing(int(AppDimensions::spaceLg()));
        // Percentages and counts are passed separately and have to be kept in step by hand: 23 of
        // 23 + 16 is 59 %, and 11 of 11 + 14 is 44 %.
        column->addWidget(new FactionWinrateCard(59, 44, 23, 16, 11, 14));
        // Zero in every argument is the state of a player without any games.
        column->addWidget(new FactionWinrateCard(0, 0, 0, 0, 0, 0));
        column->addStretch(1);
    }
};

// The role icon table, so the role icons show (bounded wait).
void loadRoleIcons()
{
    // A table that is already loaded costs no wait, so opening a second page that needs it is
    // quick.
    if (RoleIconHelper::isLoaded())
        return;
    RoleIconHelper::initialize();
    QElapsedTimer waited;
    waited.start();
    // The load finishes through the event loop, so events have to run while this waits. The 20 ms
    // is the most one pass may take, not a pause. After 5 seconds the function returns without an
    // error and the page is built with what is there.
    while (!RoleIconHelper::isLoaded() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MostPlayedHeroesPage final : public PageSurface {
public:
    MostPlayedHeroesPage()
    {
        // Both loads come before the widgets are made, so the tables are in place when the rows
        // are first built.
        loadHeroes();
        loadRoleIcons();
        // The games fall from 14 to 2, with a tie at the end. The list covers one role, two roles
        // in either order, and an unknown id with no roles at all.
        const QList<MostPlayedHeroModel> heroes = {
            galleryHero(1, "Anti-Mage", {QStringLiteral("Carry")}, 14),
            galleryHero(74, "Invoker", {QStringLiteral("Mid")}, 11),
            galleryHero(5, "Crystal Maiden", {QStringLiteral("Hard_Support"), QStringLiteral("Soft_Support")}, 8),
            galleryHero(2, "Axe", {QStringLiteral("Offlane")}, 6),
            galleryHero(26, "Lion", {QStringLiteral("Soft_Support"), QStringLiteral("Hard_Support")}, 4),
            galleryHero(99999, "Unknown Hero", {}, 2),
            galleryHero(8, "Juggernaut", {QStringLiteral("Carry"), QStringLiteral("Mid")}, 2),
        };
        auto *column = new QVBoxLayout(this);
        const int margin = int(AppDimensions::spaceXl());
        column->setContentsMargins(margin, margin, margin, margin);
        column->setSpacing(int(AppDimensions::spaceLg()));
        column->addWidget(new MostPlayedHeroWidget(heroes));
        // The three heroes with the most games, 14, 11 and 8, from the same list. mid() would
        // return fewer if the list were shorter.
        column->addWidget(new MostPlayedHeroWidget(heroes.mid(0, 3)));
        column->addStretch(1);
    }
};

// These constants are built during static initialisation, before main runs, when no widget may
// exist yet. That is why the page is made inside the function and not here.
const Registration kCommonTable({
    QStringLiteral("common_table"),
    QStringLiteral("Common table: eight columns, five rows and the loading row under them"),
    kWindowSizes,
    [] { return std::make_unique<CommonTablePage>(); },
});

const Registration kFactionCard({
    QStringLiteral("faction_winrate_card"),
    QStringLiteral("Faction win-rate card: 59 % and 44 %, then the card without statistics"),
    kWindowSizes,
    [] { return std::make_unique<FactionCardPage>(); },
});

// The waits for the tables happen when this function is called, so registering the entry does not
// slow the start.
const Registration kMostPlayedHeroes({
    QStringLiteral("most_played_heroes"),
    QStringLiteral("Most played heroes: seven heroes in the 384 px list (one unknown), then three in a column"),
    kWindowSizes,
    [] { return std::make_unique<MostPlayedHeroesPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
