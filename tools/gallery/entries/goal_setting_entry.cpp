// The goal-setting kit and role cards: the card with few matches, with no heroes (the dimmed meta
// fallback), while its areas load, and with heroes to try next; the kit's tags, chips and button;
// stills of the Launch Game pulse.
#include "../gallery_registry.h"
#include "components_page.h"
#include "goal_fixtures.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/palette.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_setting_card.h"
#include "presentation/widgets/goals/launch_game_emphasis.h"

#include <QElapsedTimer>
#include <QCoreApplication>

namespace kestrevan::gallery {
namespace {

// Gives five meta heroes for carry, the same role name that cardOptions sets, so the three cards
// find them under their own role. The ids are strings here, unlike the numeric ids that hero()
// takes.
MetaDataModel meta()
{
    MetaDataModel m;
    m.metaHeroes.insert(QStringLiteral("carry"), {"1", "8", "6", "44", "94"});
    return m;
}

// Holds suggestions for heroes 1 and 8 only. Both are in the hero lists of the first and third
// card, while heroes 6 and 2 of the third card have no anchor here.
SimilarHeroesFile similar()
{
    SimilarHeroesFile file;
    // Adds one anchor with a single candidate to `file`. The id is the key, so a second call with
    // the same id would replace the first anchor.
    auto anchor = [&](qint64 id, qint64 candidate, const QString &reason, std::optional<qint64> rank) {
        SimilarAnchor a;
        a.heroId = id;
        a.meta.score = 0.5;
        a.meta.insufficientData = false;
        SimilarCandidate c;
        c.heroId = candidate;
        c.reasons = {reason};
        c.meta.score = 0.58;
        c.meta.rank = rank;
        c.meta.of = 24;
        c.meta.insufficientData = false;
        a.similar = {c};
        file.anchors.insert(id, a);
    };
    // The two anchors cover both forms of rank: hero 109 is ranked 3 of 24, while hero 48 has no
    // rank although `of` is still 24.
    anchor(1, 109, QStringLiteral("farms fast from the safe lane — strong after the first big item"), 3);
    anchor(8, 48, QStringLiteral("same spell-immune fights"), std::nullopt);
    SharedDataCorpus corpus;
    corpus.bracketShares = {{QStringLiteral("divine"), 0.6}, {QStringLiteral("immortal"), 0.3}};
    corpus.through = QStringLiteral("2026-03-05");
    file.dataVersion.corpus = corpus;
    return file;
}

// Fills in what the three cards share; the page then adds matches, heroes, meta picks and the
// loading flag. Call it once for each card, because the title is a new widget and a widget can sit
// under one parent only.
GoalSettingCard::Options cardOptions(const QString &title)
{
    GoalSettingCard::Options o;
    o.title = new GoalCardTitle(QStringLiteral(":/assets/images/roles/carry.svg"), title);
    o.role = QStringLiteral("carry");
    o.logEvent = [](const QString &, const QVariantMap &) {};
    o.focusAreas = {QStringLiteral("Last hits before ten minutes — aim for 60 on the safe lane. Skip the first "
                                   "rune fight."),
                    QStringLiteral("Buy your first big item by 18 minutes.")};
    // Answers inside the call, so the suggestions are there without a wait and the context object
    // is not needed.
    o.tryNextLoader = [](const QString &, QObject *, std::function<void(std::optional<SimilarHeroesFile>)> done) {
        done(similar());
    };
    return o;
}

// The constructor builds the cards and arrange() places them in three equal columns. A card and
// its caption are matched by position alone.
class GoalSettingPage final : public ComponentsPage {
public:
    GoalSettingPage() : ComponentsPage(QStringLiteral("Goal-setting role cards"))
    {
        loadHeroes();
        GoalSettingCard::Options few = cardOptions(QStringLiteral("Carry · five matches"));
        // Agrees with the heroes below, whose 3 and 2 games add up to five.
        few.totalMatchesAvailable = 5;
        few.heroes = {hero(1, 3, 66.7), hero(8, 2, 50)};
        few.meta = meta();

        // The hero list is left untouched, so this card has only the meta picks to show.
        GoalSettingCard::Options none = cardOptions(QStringLiteral("Carry · no heroes yet"));
        none.meta = meta();

        GoalSettingCard::Options loading = cardOptions(QStringLiteral("Carry · areas loading"));
        loading.totalMatchesAvailable = 42;
        loading.heroes = {hero(1, 14, 52.5), hero(8, 9, 61.2), hero(6, 7, 42.9), hero(2, 1, 100)};
        loading.meta = meta();
        // The focus areas from cardOptions are still filled in, so this flag alone puts the card
        // into its loading state.
        loading.isLoadingAreas = true;

        // The order has to match the captions in arrange(). The options are moved out, so they
        // must not be read after this.
        m_cards = {new GoalSettingCard(std::move(few), this), new GoalSettingCard(std::move(none), this),
                   new GoalSettingCard(std::move(loading), this)};
    }

protected:
    // Splits the width left after two margins and two gaps into thirds. With a width of 1440 and a
    // margin of 40, for example, w is (1440 - 80 - 40) / 3 = 440 and the cards start at 40, 500
    // and 960.
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        const double gap = 20;
        const double w = (width() - 2 * left - 2 * gap) / 3;
        const double y = contentTop();
        // Needs one caption for each card, since the loop indexes this list by card number.
        const QStringList names{QStringLiteral("≤ 5 MATCHES · NO COMFORT SECTION"),
                                QStringLiteral("NO HEROES · META FALLBACK, THREE DIMMED TILES"),
                                QStringLiteral("LOADING AREAS · WITH TRY NEXT")};
        for (int i = 0; i < m_cards.size(); ++i) {
            const double x = left + i * (w + gap);
            caption({x, y}, names[i]);
            QWidget *card = m_cards[i];
            // Text that wraps in a narrow column needs more height than the size hint may give, so
            // the larger value wins. A widget without height-for-width returns -1, which leaves
            // the hint in force.
            const int h = std::max(card->sizeHint().height(), card->heightForWidth(int(w)));
            card->setGeometry(int(x), int(y + 24), int(w), h);
        }
    }

private:
    QList<QWidget *> m_cards;
};

// Shows the small parts in rows, then one frozen copy of the Launch Game pulse for each time in
// kFrames. The constructor creates the widgets and arrange() gives them their places.
class GoalKitPage final : public ComponentsPage {
public:
    GoalKitPage() : ComponentsPage(QStringLiteral("Goal-setting kit and the Launch Game pulse"))
    {
        m_small = {new GoalEyebrow(QStringLiteral("Meta pick"), this), new GoalTag(QStringLiteral("Recommended"), false, std::nullopt, this),
                   new GoalTag(QStringLiteral("53%"), true, palette::surface, this),
                   new GoalCardTitle(QStringLiteral(":/assets/images/roles/mid.svg"), QStringLiteral("Mid"), this)};
        // The two sets differ only in the selected index, 0 and 1, and their callbacks do nothing.
        m_chips = {new GoalModeChips({QStringLiteral("Suggested goal setting"), QStringLiteral("Custom goal setting")}, 0,
                                     [](int) {}, {}, this),
                   new GoalModeChips({QStringLiteral("Suggested goal setting"), QStringLiteral("Custom goal setting")}, 1,
                                     [](int) {}, {}, this)};
        // The first button gets an action that does nothing, the second an empty function. That
        // difference is what the row shows, so the empty lambda is not redundant.
        m_buttons = {new GoalPrimaryButton(QStringLiteral("Launch Game"), [] {}, this),
                     new GoalPrimaryButton(QStringLiteral("Launch Game"), {}, this)};
        for (int ms : kFrames) {
            // The inner button is made without a parent and handed to the emphasis widget that
            // wraps it.
            auto *e = new LaunchGameEmphasis(new GoalPrimaryButton(QStringLiteral("Launch Game"), [] {}),
                                             CutShapeBorder(CutShapeBorder::kCutDefault), palette::textPrimary, {}, nullptr,
                                             this);
            e->freezeAt(std::chrono::milliseconds(ms));
            m_frames.append(e);
        }
    }

protected:
    // Times in milliseconds. The row caption in arrange() repeats them as plain text, so change
    // both together.
    static constexpr int kFrames[] = {0, 50, 100, 180, 400, 690};

    // Moves y down by fixed steps, not by measured heights, so a part that grows taller may run
    // into the next row. Within a row, x advances by each widget's own width plus a gap and goes
    // back to the left margin for the next row.
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        caption({left, y}, QStringLiteral("EYEBROW · TAG · NUMERIC TAG · CARD TITLE"));
        y += 28;
        double x = left;
        for (QWidget *w : m_small) {
            const QSize hint = w->sizeHint();
            w->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 40;
        }
        y += 60;
        caption({left, y}, QStringLiteral("MODE CHIPS · SUGGESTED AND CUSTOM SELECTED"));
        y += 28;
        x = left;
        for (QWidget *w : m_chips) {
            const QSize hint = w->sizeHint();
            w->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 60;
        }
        y += 80;
        caption({left, y}, QStringLiteral("PRIMARY BUTTON · ENABLED AND WITHOUT AN ACTION"));
        y += 28;
        x = left;
        for (QWidget *w : m_buttons) {
            const QSize hint = w->sizeHint();
            w->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 60;
        }
        y += 90;
        caption({left, y}, QStringLiteral("LAUNCH GAME PULSE · 0, 50, 100, 180, 400, 690 MS OF 780"));
        y += 48;
        x = left + 30;
        // m_frames was filled from kFrames in the same order, so one index serves both.
        for (int i = 0; i < m_frames.size(); ++i) {
            LaunchGameEmphasis *e = m_frames[i];
            const QSize hint = e->sizeHint();
            e->setGeometry(int(x), int(y), hint.width(), hint.height());
            // Frozen again before scale() and glow() are read, so the numbers in the caption
            // belong to this frame's time.
            e->freezeAt(std::chrono::milliseconds(kFrames[i]));
            // Fixed decimals keep the captions alike: a scale of 1.05 prints as 1.050 and a glow
            // of 0.5 as 0.50.
            caption({x, y + hint.height() + 34}, QStringLiteral("%1 ms · ×%2 · glow %3")
                                                     .arg(kFrames[i])
                                                     .arg(e->scale(), 0, 'f', 3)
                                                     .arg(e->glow(), 0, 'f', 2));
            x += hint.width() + 90;
        }
    }

private:
    QList<QWidget *> m_small;
    QList<QWidget *> m_chips;
    QList<QWidget *> m_buttons;
    QList<LaunchGameEmphasis *> m_frames;
};

// Constructed at start-up, which registers the entry; the page itself is made when the stored
// function is called.
const Registration kGoalSetting({
    QStringLiteral("goal_setting_cards"),
    QStringLiteral("Goal-setting role cards: five matches or fewer, no heroes with the meta fallback, loading areas"),
    kWindowSizes,
    [] { return std::make_unique<GoalSettingPage>(); },
});

// Registered for a single size, unlike the cards, which use the shared kWindowSizes.
const Registration kGoalKit({
    QStringLiteral("goal_setting_kit"),
    QStringLiteral("Goal-setting tags, eyebrow, title, mode chips, primary button and stills of the Launch Game pulse"),
    {QSize(1440, 900)},
    [] { return std::make_unique<GoalKitPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
