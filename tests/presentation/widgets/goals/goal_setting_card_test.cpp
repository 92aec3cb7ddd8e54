/*
 * Tests a goals card made of comfort heroes, meta picks, areas to focus and an optional try-next
 * row. A typical test takes an Options from the fixture, changes a few fields and moves it into a
 * card, whose callbacks then write into the fixture's lists. Dataset callbacks are parked rather
 * than answered, so the test chooses when an answer arrives, in which order, and whether it is a
 * failure. Assertions read the widget tree or the recorded lists, and clicks are sent to the tiles
 * themselves after the card is shown.
 */
#include "presentation/widgets/goals/goal_setting_card.h"

#include "core/utils/game_data/hero_icon_helper.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/try_next_row.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QGraphicsOpacityEffect>
#include <QTest>

using namespace kestrevan;

namespace {

// Makes a notification callable from a test, which first changes what metaSource will return and
// then calls notify() to have the card read it again.
class Notifier final : public ChangeNotifier {
public:
    void notify() { notifyListeners(); }
};

struct Event {
    QString name;
    QVariantMap parameters;
};

// Gathers texts from the whole subtree, not just direct children, in the order findChildren()
// yields them. Callers compare complete lists, so one extra label in a tooltip fails the test. The
// root's own text is not included, and root must not be null.
QStringList textsIn(const QWidget *root)
{
    QStringList texts;
    for (const DisplayText *t : root->findChildren<DisplayText *>())
        texts.append(t->text());
    return texts;
}

// winRate is a percentage, not a fraction: 52.5 here becomes the tag "53%" on a tile.
RoleHeroStatsModel cardHero(qint64 id, qint64 games, double winRate = 50)
{
    RoleHeroStatsModel h;
    h.heroId = id;
    h.gamesPlayed = games;
    h.winRate = winRate;
    return h;
}

// The key is stored exactly as given, with no normalising, so a test can tell which spelling of a
// role the card looks up. Ids are text because the card parses them itself.
MetaDataModel metaWith(const QString &key, QStringList ids)
{
    MetaDataModel meta;
    meta.metaHeroes.insert(key, std::move(ids));
    return meta;
}

// Builds a dataset with two anchors, heroes 1 and 2, each suggesting one hero. The first
// suggestion is known and ranked, the second has neither a hero table entry nor a rank, so one
// load covers both ways of filling an entry.
SimilarHeroesFile similarFile()
{
    SimilarHeroesFile file;
    SimilarAnchor anchor;
    anchor.heroId = 1;
    // Deliberately differs from the hero table's "Anti-Mage", so the test can see which of the two
    // names reaches the screen.
    anchor.heroDisplay = QStringLiteral("AM (dataset)");
    anchor.meta.score = 0.5;
    anchor.meta.insufficientData = false;
    SimilarCandidate ranked;
    ranked.heroId = 6;
    ranked.heroDisplay = QStringLiteral("Drow (dataset)");
    ranked.reasons = {QStringLiteral("kites well — farms fast")};
    ranked.meta.score = 0.6;
    ranked.meta.rank = 3;
    ranked.meta.of = 24;
    ranked.meta.insufficientData = false;
    anchor.similar = {ranked};
    file.anchors.insert(1, anchor);

    // Copied only once the first anchor is complete, so it inherits its scores and flags. It also
    // keeps the display name "AM (dataset)", yet the entry is expected to say "Axe", which shows
    // that the name is looked up by heroId.
    SimilarAnchor second = anchor;
    second.heroId = 2;
    SimilarCandidate unranked = ranked;
    unranked.heroId = 999; // not in the hero table
    unranked.heroDisplay = QString();
    unranked.reasons = {QStringLiteral("tanky")};
    // Clears only the rank while the "of" count stays at 24; the missing rank alone must remove
    // the rank text.
    unranked.meta.rank.reset();
    second.similar = {unranked};
    file.anchors.insert(2, second);

    SharedDataCorpus corpus;
    // Divine and immortal together hold 0.85 of the games, which the row sums up as "From mostly
    // Divine+ games".
    corpus.bracketShares = {{QStringLiteral("divine"), 0.6}, {QStringLiteral("immortal"), 0.25}};
    file.dataVersion.corpus = corpus;
    return file;
}

class GoalSettingCardTest : public test::MotionTest {
protected:
    // Names and icon paths come from the hero table, and initialize() may return before it is
    // loaded, hence the wait. The isLoaded() check skips the work when an earlier suite in the
    // same process has already done it.
    static void SetUpTestSuite()
    {
        if (!HeroIconHelper::isLoaded()) {
            HeroIconHelper::initialize();
            test::waitUntil([] { return HeroIconHelper::isLoaded(); });
        }
    }

    // The callbacks capture the fixture, so a card must not outlive it; cards are locals of the
    // test body, which ends first. Each call creates a new title widget, so call this once per
    // card.
    GoalSettingCard::Options options()
    {
        GoalSettingCard::Options o;
        o.title = new GoalCardTitle(QStringLiteral(":/assets/icons/person.svg"), QStringLiteral("Carry"));
        o.role = QStringLiteral("carry");
        o.logEvent = [this](const QString &name, const QVariantMap &p) { events.append({name, p}); };
        o.openHero = [this](QWidget *, const QString &image, const QString &name) { opened.append({image, name}); };
        // Never calls done itself. Role and callback are appended together, so loads[i] and
        // pending[i] belong to the same request until a test removes one of them.
        o.tryNextLoader = [this](const QString &role, QObject *, std::function<void(std::optional<SimilarHeroesFile>)> done) {
            loads.append(role);
            pending.append(std::move(done));
        };
        return o;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const Event &e : events)
            names.append(e.name);
        return names;
    }

    QList<Event> events;
    QList<QPair<QString, QString>> opened;
    QStringList loads;
    QList<std::function<void(std::optional<SimilarHeroesFile>)>> pending;
};

} // namespace

TEST_F(GoalSettingCardTest, FiveMatchesOrFewerHideComfortHeroesAndTryNext)
{
    // The section is hidden only when there are heroes to show and five matches or fewer: 5
    // matches with 3 heroes hides it, 6 with 3 shows it. With no heroes it stays whatever the
    // count, because the meta fallback takes its place.
    const struct {
        int matches;
        int heroes;
        bool shown;
    } rows[] = {{5, 3, false}, {0, 1, false}, {6, 3, true}, {0, 0, true}, {5, 0, true}};
    for (const auto &row : rows)
        EXPECT_EQ(GoalSettingCard::showsComfortHeroes(row.matches, row.heroes), row.shown) << row.matches << "/" << row.heroes;

    GoalSettingCard::Options o = options();
    o.totalMatchesAvailable = 5;
    o.heroes = {cardHero(1, 20), cardHero(2, 10), cardHero(8, 5)};
    GoalSettingCard card(std::move(o));
    EXPECT_FALSE(card.comfortSection());
    EXPECT_FALSE(card.tryNextRow());
    // The dataset is not even requested when the row is left out.
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_TRUE(card.metaSection());
    EXPECT_TRUE(card.areasSection());
}

TEST_F(GoalSettingCardTest, ComfortHeroesShowTheFirstThreeWithRoundedWinRates)
{
    GoalSettingCard::Options o = options();
    o.totalMatchesAvailable = 6;
    // Five heroes go in and three tiles come out. The tag rounds to a whole percent, so 52.5 gives
    // "53%" and 49.4 gives "49%".
    o.heroes = {cardHero(1, 14, 52.5), cardHero(2, 10, 49.4), cardHero(8, 5, 60), cardHero(4, 3), cardHero(5, 2)};
    GoalSettingCard card(std::move(o));
    ASSERT_TRUE(card.comfortSection());
    const QList<GoalHeroTile *> tiles = card.comfortTiles();
    ASSERT_EQ(tiles.size(), 3);
    QStringList tags;
    for (GoalHeroTile *tile : tiles)
        tags.append(tile->tag()->displayText());
    EXPECT_EQ(tags, (QStringList{"53%", "49%", "60%"}));
    EXPECT_EQ(tiles[0]->heroIconPath(), QStringLiteral("assets/images/heroes/antimage.png"));

    // The hover card: name, then games "M", " / ", win rate "%".
    auto *hover = qobject_cast<CustomHoverContainer *>(tiles[0]->parentWidget());
    // The cast also checks the nesting: the hover container has to be the tile's direct parent.
    ASSERT_TRUE(hover);
    // The tooltip keeps the decimal that the tag drops: "52.5%" here against "53%" on the tile.
    EXPECT_EQ(textsIn(hover->tooltip()), (QStringList{"Anti-Mage", "14M", " / ", "52.5%"}));
    EXPECT_DOUBLE_EQ(hover->cardWidth(), CustomHoverContainer::kDefaultWidth);

    // A click logs the hero and opens the dialog.
    card.show();
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    ASSERT_EQ(events.size(), 1); // no meta, so the meta section logged nothing
    EXPECT_EQ(events.last().name, QStringLiteral("b_hport_gsetting"));
    EXPECT_EQ(events.last().parameters.value("hero_name"), QStringLiteral("Anti-Mage"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], qMakePair(QStringLiteral("assets/images/heroes/antimage.png"), QStringLiteral("Anti-Mage")));
}

TEST_F(GoalSettingCardTest, NoHeroesFallsBackToThreeDimmedMetaTilesThatTakeNoClicks)
{
    GoalSettingCard::Options o = options();
    // Four ids, one more than the fallback shows, so the limit of three can be told apart from the
    // full list in the meta section.
    o.meta = metaWith(QStringLiteral("carry"), {"1", "2", "8", "6"});
    GoalSettingCard card(std::move(o));
    ASSERT_TRUE(card.comfortSection());
    EXPECT_EQ(card.comfortSection()->findChild<GoalEyebrow *>()->text(), QStringLiteral("META PICKS FOR THIS ROLE"));
    auto *row = card.comfortSection()->findChild<QWidget *>(QStringLiteral("goal-comfort-fallback"));
    ASSERT_TRUE(row);
    // This Qt attribute covers the children too, so the tiles get neither clicks nor hover. The
    // loop below checks a second barrier: the tiles have no action at all.
    EXPECT_TRUE(row->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.85);
    const QList<GoalHeroTile *> fallback = card.comfortTiles();
    ASSERT_EQ(fallback.size(), 3);
    for (GoalHeroTile *tile : fallback) {
        EXPECT_FALSE(tile->hasAction());
        EXPECT_FALSE(tile->tag());
    }
    // Suggestions start from heroes the player already uses; with none there is nothing to build
    // the row from.
    EXPECT_FALSE(card.tryNextRow());

    // The meta picks below show all four, active.
    const QList<GoalHeroTile *> meta = card.metaTiles();
    ASSERT_EQ(meta.size(), 4);
    for (GoalHeroTile *tile : meta)
        EXPECT_TRUE(tile->hasAction());
    // The same list feeds both the fallback and the meta section, but only one impression is
    // logged. It carries all four ids, joined in list order, not just the three in the fallback.
    EXPECT_EQ(eventNames(), QStringList{"data_recherolist"});
    EXPECT_EQ(events[0].parameters.value("hero_ids"), QStringLiteral("1,2,8,6"));
    EXPECT_EQ(events[0].parameters.value("role"), QStringLiteral("carry"));
}

TEST_F(GoalSettingCardTest, NoHeroesAndNoMetaSayNothingWasPlayed)
{
    GoalSettingCard card(options());
    EXPECT_EQ(card.comfortSection()->findChild<GoalEyebrow *>()->text(), QStringLiteral("COMFORT HEROES"));
    EXPECT_TRUE(textsIn(card.comfortSection()).contains(QStringLiteral("No heroes played in this role")));
    EXPECT_TRUE(textsIn(card.metaSection()).contains(QStringLiteral("No meta recommendations available")));
    // An empty meta list is not an impression, so nothing is logged.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GoalSettingCardTest, RoleNamesNormaliseForMetaPicksButNotForTheComfortFallback)
{
    GoalSettingCard::Options o = options();
    o.role = QStringLiteral("Soft Support");
    // Both spellings get a list, of different lengths, so the tile counts reveal which key each
    // section used: one tile means the raw "Soft Support", two mean "soft_support".
    MetaDataModel meta = metaWith(QStringLiteral("soft_support"), {"5", "abc"});
    meta.metaHeroes.insert(QStringLiteral("Soft Support"), {"3"});
    o.meta = meta;
    GoalSettingCard card(std::move(o));
    ASSERT_EQ(card.comfortTiles().size(), 1); // "Soft Support" as written
    const QList<GoalHeroTile *> picks = card.metaTiles();
    ASSERT_EQ(picks.size(), 2); // "soft_support"
    // "abc" reads as hero 0: unknown, so a placeholder and the fallback picture on a click.
    EXPECT_EQ(picks[1]->heroIconPath(), QString());
    card.show();
    QTest::mouseClick(picks[1], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], qMakePair(GoalSettingCard::kFallbackImage, QStringLiteral("Unknown Hero")));
    auto *hover = qobject_cast<CustomHoverContainer *>(picks[0]->parentWidget());
    ASSERT_TRUE(hover);
    // Meta tiles use a narrower hover card holding just the name, while comfort tiles use the
    // default width and add games and win rate.
    EXPECT_DOUBLE_EQ(hover->cardWidth(), 200);
    EXPECT_EQ(textsIn(hover->tooltip()), QStringList{"Crystal Maiden"});
}

TEST_F(GoalSettingCardTest, MetaPicksLogOnceForTheFirstNonEmptyList)
{
    Notifier provider;
    std::optional<MetaDataModel> current;
    GoalSettingCard::Options o = options();
    o.metaNotifier = &provider;
    // Captures current by reference, so each call sees the latest value. Both provider and current
    // are declared before the card and are therefore destroyed after it.
    o.metaSource = [&] { return current; };
    GoalSettingCard card(std::move(o));
    // The empty first build must not use up the single log entry, or the real list further down
    // would go unreported.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(card.metaTiles().isEmpty());

    current = metaWith(QStringLiteral("carry"), {"1", "2"});
    provider.notify();
    EXPECT_EQ(card.metaTiles().size(), 2);
    EXPECT_EQ(eventNames(), QStringList{"data_recherolist"});

    current = metaWith(QStringLiteral("carry"), {"8"});
    provider.notify();
    // The tiles follow the new list although its impression is no longer logged.
    EXPECT_EQ(card.metaTiles().size(), 1);
    EXPECT_EQ(eventNames(), QStringList{"data_recherolist"});
}

TEST_F(GoalSettingCardTest, AreasToFocus)
{
    // Each area is split into a head and a rest. A dash ends the head, which gains a full stop,
    // and the rest is capitalised: "Stack the camps — pull at the minute." becomes "Stack the
    // camps." and "Pull at the minute." Without a dash the split falls after the first sentence,
    // dropping extra spaces, and text with no end mark stays whole. An empty list still gives one
    // verdict with a placeholder, while loading hides even areas already supplied.
    const struct {
        const char *name;
        QStringList areas;
        bool loading;
        QStringList heads;
        QStringList rests;
        bool loadingText;
    } rows[] = {
        {"empty", {}, false, {"No focus areas available"}, {""}, false},
        {"loading", {"Ward more"}, true, {}, {}, true},
        {"dash then a sentence",
         {"Stack the camps — pull at the minute. Then rotate mid."},
         false,
         {"Stack the camps."},
         {"Pull at the minute. Then rotate mid."},
         false},
        {"one sentence each", {"Ward more", "Buy a smoke!  Then gank"}, false, {"Ward more", "Buy a smoke!"}, {"", "Then gank"}, false},
    };
    for (const auto &row : rows) {
        GoalSettingCard::Options o = options();
        o.focusAreas = row.areas;
        o.isLoadingAreas = row.loading;
        GoalSettingCard card(std::move(o));
        QStringList heads, rests;
        for (GoalFocusVerdict *v : card.verdicts()) {
            heads.append(v->head());
            rests.append(v->rest());
            EXPECT_TRUE(v->findChild<QWidget *>(QStringLiteral("goal-focus-warn-edge"))) << row.name;
        }
        EXPECT_EQ(heads, row.heads) << row.name;
        EXPECT_EQ(rests, row.rests) << row.name;
        EXPECT_EQ(textsIn(card.areasSection()).contains(QStringLiteral("Loading...")), row.loadingText) << row.name;
    }
}

TEST_F(GoalSettingCardTest, TheCardWrapsSectionsInTheirTourAnchors)
{
    // Each key ends up as the object name of the section's direct parent, which is how a section
    // can be found from outside.
    GoalSettingCard::Options o = options();
    o.comfortHeroesKey = QStringLiteral("goals-comfort");
    o.metaPicksKey = QStringLiteral("goals-meta");
    o.areasToFocusKey = QStringLiteral("goals-areas");
    GoalSettingCard card(std::move(o));
    EXPECT_EQ(card.comfortSection()->parentWidget()->objectName(), QStringLiteral("goals-comfort"));
    EXPECT_EQ(card.metaSection()->parentWidget()->objectName(), QStringLiteral("goals-meta"));
    EXPECT_EQ(card.areasSection()->parentWidget()->objectName(), QStringLiteral("goals-areas"));
}

TEST_F(GoalSettingCardTest, TryNextRowLoadsItsRoleShowsEntriesAndLogsImpressionsOnce)
{
    GoalSettingCard::Options o = options();
    // Capitalised on purpose: the loader must receive the normalised "carry".
    o.role = QStringLiteral("Carry");
    o.totalMatchesAvailable = 40;
    o.heroes = {cardHero(1, 30), cardHero(2, 12)};
    GoalSettingCard card(std::move(o));
    TryNextRow *row = card.tryNextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(loads, QStringList{"carry"});
    EXPECT_TRUE(row->isHidden()); // nothing until the dataset arrives
    // The answer is handled inside this call, so the row is already filled when it returns.
    pending.takeFirst()(similarFile());

    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(row->objectName(), QStringLiteral("goal-try-next-row"));
    const QList<TryNextEntry *> entries = row->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->heroName(), QStringLiteral("Drow Ranger")); // the hero table's name wins
    EXPECT_EQ(entries[0]->sourceName(), QStringLiteral("Anti-Mage"));
    // The dash in the dataset's reason becomes a sentence break, with both halves capitalised.
    EXPECT_EQ(entries[0]->reasonText(), QStringLiteral("Kites well. Farms fast"));
    EXPECT_EQ(entries[0]->rankText(), QStringLiteral("#3 carry"));
    EXPECT_EQ(entries[0]->accessibleName(),
              QStringLiteral("Drow Ranger plays like Anti-Mage. Kites well. Farms fast. Number 3 carry."));
    EXPECT_EQ(entries[1]->heroName(), QStringLiteral("Unknown hero"));
    EXPECT_FALSE(entries[1]->rankText());
    // With no rank, the spoken name simply ends after the reason instead of leaving a gap where
    // "Number 3 carry." would stand.
    EXPECT_EQ(entries[1]->accessibleName(), QStringLiteral("Unknown hero plays like Axe. Tanky."));
    EXPECT_EQ(row->footnote(), QStringLiteral("From mostly Divine+ games"));
    EXPECT_TRUE(textsIn(row).contains(QStringLiteral("From mostly Divine+ games")));
    EXPECT_EQ(eventNames(), (QStringList{"try_next_impression", "try_next_impression"}));
    // hero_id is the suggested hero and source_hero_id the played one it resembles, so swapping
    // them would still look plausible in a log.
    EXPECT_EQ(events[0].parameters,
              (QVariantMap{{"hero_id", qint64(6)}, {"role", QStringLiteral("carry")}, {"source_hero_id", qint64(1)}}));

    // The same suggestions again: no new impressions.
    row->setHeroes({cardHero(1, 30), cardHero(2, 12)});
    EXPECT_EQ(events.size(), 2);

    // A tap logs and opens the hero with the name as shown; no portrait event.
    TryNextEntry *first = row->entries()[0];
    card.show();
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(eventNames().last(), QStringLiteral("try_next_tap"));
    EXPECT_FALSE(eventNames().contains(QStringLiteral("b_hport_gsetting")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].second, QStringLiteral("Drow Ranger"));
}

TEST_F(GoalSettingCardTest, TryNextRowDropsLateAnswersAndFailures)
{
    TryNextRow::Options o;
    o.role = QStringLiteral("carry");
    o.heroes = {cardHero(1, 30), cardHero(2, 12)};
    o.logEvent = [this](const QString &name, const QVariantMap &p) { events.append({name, p}); };
    o.loader = [this](const QString &role, QObject *, std::function<void(std::optional<SimilarHeroesFile>)> done) {
        loads.append(role);
        pending.append(std::move(done));
    };
    TryNextRow row(std::move(o));
    // Changing the role starts a second load while the first is still open, leaving pending[0] for
    // "carry" and pending[1] for "mid". Answering them in that order shows that a valid but
    // outdated dataset is ignored.
    row.setRole(QStringLiteral("mid"));
    ASSERT_EQ(pending.size(), 2);
    pending[0](similarFile()); // for "carry": late
    EXPECT_FALSE(row.hasDataset());
    pending[1](std::nullopt); // failed
    EXPECT_FALSE(row.hasDataset());
    EXPECT_TRUE(row.isHidden());

    // A loader that throws at once leaves it hidden too.
    row.setLoader([](const QString &, QObject *, std::function<void(std::optional<SimilarHeroesFile>)>) {
        // The row has to absorb this: an exception leaving setLoader() would end the test before
        // the checks below.
        throw std::runtime_error("no such role");
    });
    EXPECT_TRUE(row.isHidden());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GoalSettingCardTest, ARoleThatDoesNotNormaliseHasNoTryNextRow)
{
    GoalSettingCard::Options o = options();
    // Match count and heroes would both allow the row, so the role alone keeps it away. The
    // comfort tile still appears, as it needs no normalised role.
    o.role = QStringLiteral("jungle");
    o.totalMatchesAvailable = 40;
    o.heroes = {cardHero(1, 30)};
    GoalSettingCard card(std::move(o));
    EXPECT_FALSE(card.tryNextRow());
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(card.comfortTiles().size(), 1);
}
