#include "core/network/static_data/cache_lifetime.h"
#include "core/network/static_data/shared_data_index.h"
#include "core/network/static_data/static_data_exception.h"
#include "core/network/static_data/static_data_lru.h"
#include "core/utils/json_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;

namespace {

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

StaticDataPointer indexOf(const char *text)
{
    return StaticDataPointer{json(text).toObject()};
}

template <typename Fn> QString staticDataError(Fn fn)
{
    try {
        fn();
    } catch (const StaticDataException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(CacheLifetime, ReadsTheDirectivesInTheirOrderOfPrecedence)
{
    const struct {
        std::optional<QByteArray> header;
        std::chrono::seconds lifetime;
    } cases[] = {
        {std::nullopt, 3600s},
        {"  ", 3600s},
        {"max-age=600", 600s},
        {"public, MAX-AGE=120", 120s},
        {"no-cache, max-age=600", 0s},
        {"max-age=600, no-store", 0s},
        {"immutable, max-age=60", 31'536'000s},
        {"max-age=abc", 3600s},
        {"max-age=-5", 3600s},
        {"max-age=", 3600s},
        {"max-age=1.5, max-age=90", 90s},
        {"max-age=0", 0s},
        {"s-maxage=30", 3600s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header.value_or("<absent>").toStdString());
        EXPECT_EQ(cacheLifetime(c.header, 3600s), c.lifetime);
    }
}

TEST(SharedDataIndex, AcceptsContractVersionsUpToOne)
{
    const struct {
        const char *document;
        const char *error; // empty: accepted
    } cases[] = {
        {R"({"contract_version": 1, "meta": {}})", ""},
        {R"({"contract_version": 0})", ""},
        {R"({"contract_version": 2})", "unsupported contract_version 2"},
        {R"({})", "unsupported contract_version null"},
        {R"({"contract_version": "1"})", "unsupported contract_version 1"},
        {R"({"contract_version": 1.5})", "unsupported contract_version 1.5"},
        {R"([1])", "index is not an object"},
        {R"("text")", "index is not an object"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document);
        try {
            const StaticDataPointer index = parseSharedDataIndex(json(c.document));
            EXPECT_STREQ(c.error, "");
            EXPECT_EQ(index.raw, json(c.document).toObject());
        } catch (const JsonFormatError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    }
}

TEST(SharedDataIndex, BuildsDatasetUrlsFromTemplates)
{
    const QString indexUrl = QStringLiteral("https://static.example/shared-data/v1/index.json");
    const QList<QPair<QString, QString>> values = {
        {"hero_id", "12"}, {"rank", "divine"}, {"role", "a b/c!*'()~é"}};
    const struct {
        const char *name;
        const char *entry;
        const char *url;
    } cases[] = {
        {"absolute template", R"({"url_template": "https://cdn.example/b/{hero_id}/{rank}.json"})",
         "https://cdn.example/b/12/divine.json"},
        {"every occurrence and URI-component encoding",
         R"({"url_template": "https://cdn.example/{role}/{role}"})",
         "https://cdn.example/a%20b%2Fc!*'()~%C3%A9/a%20b%2Fc!*'()~%C3%A9"},
        {"relative path", R"({"path_template": "benchmarks/{hero_id}/{rank}.json"})",
         "https://static.example/shared-data/v1/benchmarks/12/divine.json"},
        {"relative path upwards", R"({"path_template": "../v2/{rank}.json", "version": "2"})",
         "https://static.example/shared-data/v2/divine.json"},
        {"plain http template falls back to the path",
         R"({"url_template": "http://cdn.example/{rank}.json", "path_template": "/x/{rank}.json"})",
         "https://static.example/x/divine.json"},
        {"empty url template falls back", R"({"url_template": "", "path_template": "{hero_id}"})",
         "https://static.example/shared-data/v1/12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StaticDataPointer index{QJsonObject{{"contract_version", 1}, {"benchmarks", json(c.entry)}}};
        try {
            EXPECT_EQ(sharedDataUrl(index, indexUrl, "benchmarks", values), QString::fromUtf8(c.url));
        } catch (const StaticDataException &e) {
            ADD_FAILURE() << e.toString().toStdString();
        }
    }
}

TEST(SharedDataIndex, RefusesEntriesAndTemplatesThatCannotBeFetched)
{
    const QString indexUrl = QStringLiteral("https://static.example/shared-data/v1/index.json");
    const struct {
        const char *name;
        const char *index;
        const char *error;
    } cases[] = {
        {"no entry", R"({"contract_version": 1})", "index has no meta entry"},
        {"entry not an object", R"({"meta": "https://x/{variant}"})", "index has no meta entry"},
        {"no template", R"({"meta": {"url_template": "http://x/{variant}", "path_template": ""}})",
         "index meta entry has no template"},
        {"template not a text", R"({"meta": {"path_template": 5}})", "index meta entry has no template"},
        {"placeholder no query fills", R"({"meta": {"url_template": "https://x/{variant}/{patch}.json"}})",
         "unfilled meta template: https://x/{variant}/{patch}.json"},
        {"unfilled relative template keeps its braces", R"({"meta": {"path_template": "m/{patch}.json"}})",
         "unfilled meta template: https://static.example/shared-data/v1/m/{patch}.json"},
        {"file URL", R"({"meta": {"path_template": "file:///etc/{variant}"}})",
         "index meta entry gives a refused URL (https only): file:///etc/all.rank_low"},
        {"qrc URL", R"({"meta": {"path_template": "qrc:/assets/{variant}"}})",
         "index meta entry gives a refused URL (https only): qrc:/assets/all.rank_low"},
        {"plain http elsewhere", R"({"meta": {"path_template": "http://cdn.example/{variant}"}})",
         "index meta entry gives a refused URL (https only): http://cdn.example/all.rank_low"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staticDataError([&] {
                      sharedDataUrl(indexOf(c.index), indexUrl, "meta", {{"variant", "all.rank_low"}});
                  }),
                  QString::fromUtf8(c.error));
    }
    // Plain http stays possible to a loopback host, for tests.
    EXPECT_EQ(sharedDataUrl(indexOf(R"({"meta": {"path_template": "m/{variant}"}})"),
                            "http://127.0.0.1:8080/shared-data/v1/index.json", "meta",
                            {{"variant", "mid.rank_high"}}),
              "http://127.0.0.1:8080/shared-data/v1/m/mid.rank_high");
}

TEST(SharedDataQueries, BucketKeysStepByFiveMinutesWithinTheirRange)
{
    const struct {
        qint64 seconds;
        const char *key;
    } cases[] = {
        {-60, "15_20"},  {0, "15_20"},    {300, "15_20"},  {1199, "15_20"}, {1200, "20_25"},
        {1499, "20_25"}, {2220, "35_40"}, {5099, "80_85"}, {5100, "85_90"}, {6000, "85_90"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(benchmarkBucketKey(c.seconds), c.key) << c.seconds;
}

TEST(SharedDataQueries, MetaVariantNamesCheckRankAndRole)
{
    const struct {
        int rank;
        const char *role;
        const char *variant;  // empty: refused
        const char *argument; // the argument named in the refusal
    } cases[] = {
        {49, "carry", "carry.rank_low", ""},
        {50, "carry", "carry.rank_high", ""},
        {0, "", "all.rank_low", ""},
        {80, "  ", "all.rank_high", ""},
        {10, "2", "mid.rank_low", ""},
        {10, "5", "hard_support.rank_low", ""},
        {10, " Soft_Support ", "soft_support.rank_low", ""},
        {10, "0", "", "selectedRole"},
        {10, "6", "", "selectedRole"},
        {10, "support", "", "selectedRole"},
        {10, "soft support", "", "selectedRole"},
        {81, "carry", "", "playerRank"},
        {-1, "", "", "playerRank"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rank) + "/" + c.role);
        try {
            EXPECT_EQ(metaVariantName(c.rank, QString::fromUtf8(c.role)), QString::fromUtf8(c.variant));
        } catch (const SharedDataArgumentError &e) {
            EXPECT_STREQ(c.variant, "");
            EXPECT_EQ(e.name(), QString::fromUtf8(c.argument));
        }
    }
}

TEST(SharedDataQueries, NormalisesRanksAndRoles)
{
    EXPECT_EQ(normalizeBenchmarkRank("Immortal"), "divine");
    EXPECT_EQ(normalizeBenchmarkRank("Herald"), "herald");
    EXPECT_EQ(normalizeBenchmarkRole("Soft Support"), "soft_support");
    EXPECT_EQ(normalizeBenchmarkRole("HARD SUPPORT"), "hard_support");
}

TEST(StaticDataException, TextFormAddsTheCause)
{
    EXPECT_EQ(StaticDataException("meta is not an object").toString(),
              "StaticDataException: meta is not an object");
    const StaticDataException wrapped("body is not JSON", QStringLiteral("FormatException: bad"));
    EXPECT_EQ(wrapped.toString(), "StaticDataException: body is not JSON (FormatException: bad)");
    EXPECT_STREQ(wrapped.what(), "StaticDataException: body is not JSON (FormatException: bad)");
    EXPECT_EQ(describeStaticDataError(std::make_exception_ptr(wrapped)), wrapped.toString());
    EXPECT_EQ(describeStaticDataError(std::make_exception_ptr(JsonTypeError("kills is not a number"))),
              "kills is not a number");
}

TEST(StaticDataLru, DropsTheLeastRecentlyUsedBeyondItsCapacity)
{
    StaticDataLru<int> lru(256);
    for (int i = 0; i < 256; ++i)
        lru.put(QString::number(i), i);
    ASSERT_NE(lru.touch("0"), nullptr); // "0" is now the most recently used; "1" the least
    lru.put("256", 256);
    EXPECT_EQ(lru.size(), 256);
    EXPECT_TRUE(lru.contains("0"));
    EXPECT_FALSE(lru.contains("1"));
    lru.put("2", -2); // replacing keeps the size and makes it the most recent
    lru.put("257", 257);
    EXPECT_EQ(lru.size(), 256);
    EXPECT_EQ(*lru.touch("2"), -2);
    EXPECT_FALSE(lru.contains("3"));
}
