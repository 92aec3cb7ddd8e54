/*
 * Checks the five game data lookups, which load a JSON asset once into a static table and then
 * answer from it, and the hero sorter. The fixture reaches the lookups through one table of
 * function pointers, points them at temporary files or the bundled assets, and waits for each
 * asynchronous load to answer. Broken structure fails the load and leaves the table empty, whereas
 * a bad value inside an entry shows up only when that entry is looked up. Since the tables are
 * static, they are reset before and after every test.
 */
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/hero_sorter.h"
#include "core/utils/game_data/key_item_helper.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "core/utils/json_errors.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The five lookups behind one set of function pointers, so cases can be written as table rows.
struct Lookup {
    const char *name;
    // Answers through the callback, possibly after the call has returned, so callers have to run
    // the event loop until it comes.
    void (*initialize)(QObject *, GameDataDone);
    bool (*isLoaded)();
    // An empty path selects the bundled asset again.
    void (*setPath)(const QString &);
    void (*reset)();
};

const Lookup kLookups[] = {
    {"hero", &HeroIconHelper::initialize, &HeroIconHelper::isLoaded, &HeroIconHelper::setAssetPathForTesting,
     &HeroIconHelper::resetForTesting},
    {"item", &KeyItemHelper::initialize, &KeyItemHelper::isLoaded, &KeyItemHelper::setAssetPathForTesting,
     &KeyItemHelper::resetForTesting},
    {"rank", &RankIconHelper::initialize, &RankIconHelper::isLoaded, &RankIconHelper::setAssetPathForTesting,
     &RankIconHelper::resetForTesting},
    {"role", &RoleIconHelper::initialize, &RoleIconHelper::isLoaded, &RoleIconHelper::setAssetPathForTesting,
     &RoleIconHelper::resetForTesting},
    {"facet", &FacetIconHelper::initialize, &FacetIconHelper::isLoaded, &FacetIconHelper::setAssetPathForTesting,
     &FacetIconHelper::resetForTesting},
};

// An unknown name can only be a slip in a test's own table, so the run is aborted rather than
// carried on without a lookup.
const Lookup &lookup(const char *name)
{
    for (const Lookup &l : kLookups)
        if (qstrcmp(l.name, name) == 0)
            return l;
    std::abort();
}

class GameDataTest : public ::testing::Test {
protected:
    // Done on both sides: a table filled by another test must not be visible here, nor one filled
    // here visible to the next.
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll()
    {
        for (const Lookup &l : kLookups)
            l.reset();
    }

    // Runs one initialize to its end; the error text, or empty on success.
    QString load(const Lookup &l)
    {
        std::optional<GameDataLoadResult> result;
        l.initialize(&context, [&](const GameDataLoadResult &r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); })) << l.name;
        // An empty text means success, so a load that never answered needs a text of its own to
        // count as a failure.
        return result ? result->error : QStringLiteral("no answer");
    }

    // Writes the content to a file named after the lookup and loads it. There is no reset here: if
    // the table is already loaded, the new file is not read and the old entries stay.
    QString load(const char *name, const QByteArray &fileContent)
    {
        const Lookup &l = lookup(name);
        l.setPath(dir.write(QStringLiteral("%1.json").arg(QLatin1String(name)), fileContent));
        return load(l);
    }

    QObject context;
    TempDir dir;
};

} // namespace

// Before a load, every lookup returns an empty optional; none of them throws or starts a load by
// itself.
TEST_F(GameDataTest, LookupsFindNothingBeforeLoading)
{
    EXPECT_FALSE(HeroIconHelper::getHeroById(1));
    EXPECT_FALSE(HeroIconHelper::getHeroIconPath(1));
    EXPECT_FALSE(KeyItemHelper::getItemIconPath(1));
    EXPECT_FALSE(KeyItemHelper::getItemByName("Blink Dagger"));
    EXPECT_FALSE(KeyItemHelper::getIconPathByName("Blink Dagger"));
    EXPECT_FALSE(RankIconHelper::getRankNameFromRankInfo(54));
    EXPECT_FALSE(RankIconHelper::getRankName("54"));
    EXPECT_FALSE(RankIconHelper::getRankIconPath("54"));
    EXPECT_FALSE(RoleIconHelper::getRoleIconPath("carry"));
    EXPECT_FALSE(FacetIconHelper::getFacetIconPath("mana"));
}

TEST_F(GameDataTest, TheBundledAssetsLoadAndAnswer)
{
    for (const Lookup &l : kLookups) {
        EXPECT_EQ(load(l), QString()) << l.name;
        EXPECT_TRUE(l.isLoaded()) << l.name;
    }
    const auto antiMage = HeroIconHelper::getHeroById(1);
    ASSERT_TRUE(antiMage);
    EXPECT_EQ(antiMage->value("hero_name").toString(), "Anti-Mage");
    EXPECT_EQ(HeroIconHelper::getHeroIconPath(1), "assets/images/heroes/antimage.png");
    EXPECT_EQ(KeyItemHelper::getItemIconPath(1), "assets/images/items/blink.png");
    // Item names match without regard to case.
    EXPECT_EQ(KeyItemHelper::getIconPathByName("BLINK dagger"), "assets/images/items/blink.png");
    EXPECT_EQ(RankIconHelper::getRankNameFromRankInfo(54), "Legend 4");
    EXPECT_EQ(RankIconHelper::getRankNameFromRankInfo(80), "Immortal");
    EXPECT_EQ(RankIconHelper::getRankIconPath("11"), "assets/images/ranks/herald_1.png");
    // Role names are trimmed and lowered before the search, so the capitals and the trailing space
    // do no harm.
    EXPECT_EQ(RoleIconHelper::getRoleIconPath("Hard_Support "), "assets/images/roles/hard_support.svg");
    // Role icons ship with the app (the views tint them); every role of the table has its file.
    for (const char *role : {"carry", "mid", "offlane", "soft_support", "hard_support", "support"}) {
        const auto path = RoleIconHelper::getRoleIconPath(QString::fromLatin1(role));
        ASSERT_TRUE(path) << role;
        // The table holds plain relative paths; the ":/" in front makes QFile look in the
        // resources compiled into the program.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + *path)) << path->toStdString();
    }
    EXPECT_EQ(FacetIconHelper::getFacetIconPath("antimage_magebanes_mirror"), "assets/images/facets/ricochet.png");
    EXPECT_EQ(FacetIconHelper::getFacetIconPath("Antimage_Magebanes_Mirror"), std::nullopt); // exact key

    // Every hero of the generated file is usable by the views.
    QFile file(QString::fromLatin1(HeroIconHelper::kAssetPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray heroes = QJsonDocument::fromJson(file.readAll()).array();
    // Also keeps the loop below from passing on an empty or nearly empty list.
    EXPECT_GT(heroes.size(), 120);
    for (const QJsonValue hero : heroes) {
        const qint64 id = hero["hero_id"].toInteger();
        EXPECT_FALSE(HeroIconHelper::getHeroById(id)->value("hero_name").toString().isEmpty()) << id;
        EXPECT_TRUE(HeroIconHelper::getHeroIconPath(id).value_or("").startsWith("assets/images/heroes/")) << id;
    }
}

TEST_F(GameDataTest, ASecondInitializeReadsNothing)
{
    ASSERT_EQ(load("role", R"({"carry": "a.png"})"), QString());
    // A path to a file that does not exist makes any second read fail, so a success below shows
    // that the loaded table was kept.
    RoleIconHelper::setAssetPathForTesting(dir.filePath("missing.json"));
    EXPECT_EQ(load(lookup("role")), QString());
    EXPECT_EQ(RoleIconHelper::getRoleIconPath("carry"), "a.png");
}

TEST_F(GameDataTest, CallersDuringALoadShareIt)
{
    HeroIconHelper::setAssetPathForTesting(dir.write("heroes.json", R"([{"hero_id": 7, "hero_icon_path": "p"}])"));
    int answers = 0;
    // All three calls are made before the event loop runs again. A success adds 1 and a failure
    // 100, so exactly 3 means three successes; two successes and a failure would give 102.
    for (int i = 0; i < 3; ++i)
        HeroIconHelper::initialize(&context, [&](const GameDataLoadResult &r) { answers += r.ok() ? 1 : 100; });
    ASSERT_TRUE(waitUntil([&] { return answers >= 3; }));
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(HeroIconHelper::getHeroIconPath(7), "p");
}

TEST_F(GameDataTest, AFailedLoadLeavesTheTableEmptyAndCanBeRepeated)
{
    struct Case {
        const char *lookup;
        QByteArray content; // empty: the file does not exist
    };
    // Covers a missing file, cut-off or invalid JSON, the wrong type at the top level, and bad
    // entries. Some rows put a valid part before the bad one, such as hero 1 before the id "2", to
    // show that nothing read before the error is kept.
    const Case cases[] = {
        {"hero", {}},
        {"hero", "[{\"hero_id\": 1,"},
        {"hero", R"({"1": {}})"},
        {"hero", R"([{"hero_id": 1, "hero_icon_path": "a"}, {"hero_id": "2"}])"},
        {"hero", R"([{"hero_id": 1.5}])"},
        {"hero", R"([1])"},
        {"item", R"([])"},
        {"item", "{oops}"},
        {"rank", R"({"rankNameMap": ["Herald"]})"},
        {"rank", R"({"rankIconMap": {"11": "a.png"}, "rankNameMap": {"11": 11}})"},
        {"role", R"(["carry"])"},
        {"facet", R"("mana")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lookup) + " " + c.content.toStdString());
        // The previous round ended with the bundled asset loaded, and without a reset the bad file
        // would never be read.
        resetAll();
        const Lookup &l = lookup(c.lookup);
        if (c.content.isEmpty()) {
            l.setPath(dir.filePath("absent.json"));
            EXPECT_FALSE(load(l).isEmpty());
        } else {
            EXPECT_FALSE(load(c.lookup, c.content).isEmpty());
        }
        EXPECT_FALSE(l.isLoaded());
        // These two would find something if the valid half of a bad file had been stored: hero 1,
        // or the icon for rank "11".
        EXPECT_FALSE(HeroIconHelper::getHeroById(1));
        EXPECT_FALSE(RankIconHelper::getRankIconPath("11"));

        l.setPath(QString()); // the bundled asset
        EXPECT_EQ(load(l), QString());
        EXPECT_TRUE(l.isLoaded());
    }
}

TEST_F(GameDataTest, ValuesOfTheWrongTypeFailTheLookup)
{
    // A wrong type in the icon path does not fail the load as a bad hero_id does. It throws at
    // lookup, while a missing path is simply nullopt.
    ASSERT_EQ(load("hero", R"([{"hero_id": 3, "hero_icon_path": 42}, {"hero_id": 4}])"), QString());
    EXPECT_THROW(HeroIconHelper::getHeroIconPath(3), JsonTypeError);
    EXPECT_EQ(HeroIconHelper::getHeroIconPath(4), std::nullopt);
    ASSERT_EQ(load("item", R"({"1": {"name": "A", "icon_url": false}, "2": "junk"})"), QString());
    EXPECT_THROW(KeyItemHelper::getItemIconPath(1), JsonTypeError);
    // Item 2 is a string where an object is expected, which likewise comes out only when it is
    // asked for.
    EXPECT_THROW(KeyItemHelper::getItemIconPath(2), JsonTypeError);
    EXPECT_THROW(KeyItemHelper::getIconPathByName("a"), JsonTypeError);
    // Each lookup has a table of its own, so role and facet can be loaded here without resetting
    // hero and item.
    ASSERT_EQ(load("role", R"({"carry": 1})"), QString());
    EXPECT_THROW(RoleIconHelper::getRoleIconPath("CARRY"), JsonTypeError);
    ASSERT_EQ(load("facet", R"({"mana": ["m.png"]})"), QString());
    EXPECT_THROW(FacetIconHelper::getFacetIconPath("mana"), JsonTypeError);
}

TEST_F(GameDataTest, HeroesAndItemsFollowTheFile)
{
    ASSERT_EQ(load("hero", R"([{"hero_id": 5, "hero_name": "Old"}, {"hero_id": 5, "hero_name": "New"}])"), QString());
    // For a repeated hero_id the later entry replaces the earlier one. Item names work the other
    // way round, as the next part shows.
    EXPECT_EQ(HeroIconHelper::getHeroById(5)->value("hero_name").toString(), "New");

    // File order, not key order: "3" comes before "20" here.
    ASSERT_EQ(load("item", R"({"3": {"name": "Blink", "icon_url": "three.png"},
                               "20": {"name": "BLINK", "icon_url": "twenty.png"},
                               "21": {"icon_url": "no-name.png"},
                               "22": {"name": "Tango", "icon_url": "tango.png"}})"),
              QString());
    // Both "Blink" and "BLINK" match, and the first in the file wins. QJsonObject sorts its keys
    // as text, which puts "20" before "3", so walking one would give twenty.png instead.
    EXPECT_EQ(KeyItemHelper::getIconPathByName("blink"), "three.png");
    EXPECT_EQ(KeyItemHelper::getItemIconPath(20), "twenty.png");
    EXPECT_EQ(KeyItemHelper::getItemIconPath(99), std::nullopt);
    EXPECT_EQ(KeyItemHelper::getItemByName("Nothing"), std::nullopt);
    // An item without a name before the match makes the search fail as a whole.
    EXPECT_EQ(KeyItemHelper::getItemByName("tango"), std::nullopt);
}

TEST_F(GameDataTest, RankTablesMayBeMissing)
{
    // The file has no rankIconMap at all, which is read as an empty table. A map that is present
    // but holds values of the wrong type fails the load.
    ASSERT_EQ(load("rank", R"({"rankNameMap": {"54": "Legend 4"}})"), QString());
    EXPECT_EQ(RankIconHelper::getRankName("54"), "Legend 4");
    EXPECT_EQ(RankIconHelper::getRankIconPath("54"), std::nullopt);
}

TEST(HeroSorter, OrdersByGamesThenWinRateWithoutTouchingTheInput)
{
    // Games come first, win rate second. The 12 games win despite the lowest rate, 0.3, and the
    // tie at 10 games is settled by 0.6 over 0.4.
    const QList<MostPlayedHeroModel> heroes{{10, 0.4}, {12, 0.3}, {10, 0.6}};
    const QList<MostPlayedHeroModel> sorted = HeroSorter::sortByPopularityAndWinrate(heroes);
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0].gamesPlayed, 12);
    EXPECT_EQ(sorted[1].winRate, 0.6);
    EXPECT_EQ(sorted[2].winRate, 0.4);
    // The first input element is still the 0.4 one, so the sort worked on a copy.
    EXPECT_EQ(heroes[0].winRate, 0.4);

    // A count given as text is converted, and a missing win rate becomes 0.
    const auto parsed = MostPlayedHeroModel::fromJson(QJsonDocument::fromJson(R"({"games_played": "7"})").object());
    EXPECT_EQ(parsed.gamesPlayed, 7);
    EXPECT_EQ(parsed.winRate, 0.0);
}
