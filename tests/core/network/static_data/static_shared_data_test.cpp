#include "app_config_values.h"
#include "core/network/static_data/shared_data_index.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/utils/json_errors.h"
#include "static_data_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr char kIndexPath[] = "/shared-data/v1/index.json";

// The index as the host publishes it, with every dataset relative to the index.
const QByteArray kIndex = R"({
  "contract_version": 1,
  "meta": {"url_template": "http://not-https.example/meta/{variant}.json", "path_template": "meta/{variant}.json", "version": "7.37"},
  "benchmarks": {"path_template": "benchmarks/{hero_id}/{rank}/{role}.json"},
  "role_meta": {"path_template": "role_meta/{role}.json", "roles": ["carry", "mid"]},
  "similar": {"path_template": "similar/{role}.json", "roles": ["carry", "mid", "offlane"]}
})";

QByteArray similarFile(const char *role, const char *schema = "similar_heroes_v1", int contract = 1)
{
    return QStringLiteral(R"({"contract_version": %1, "schema": "%2", "role_name": "%3",
                              "heroes": [{"hero_id": 1, "hero_display": "Anti-Mage",
                                          "similar": [{"hero_id": 2, "reasons": ["Good laner"]}]}]})")
        .arg(contract)
        .arg(QString::fromUtf8(schema), QString::fromUtf8(role))
        .toUtf8();
}

class StaticSharedDataTest : public StaticDataFixture {
protected:
    StaticSharedDataTest()
    {
        server->route("GET", kIndexPath, jsonResponse(kIndex, "\"idx\""));
        reader = std::make_unique<StaticSharedData>(url(kIndexPath), disk, sinks());
    }

    template <typename T, typename Call> Got<T> run(Call call)
    {
        Got<T> got;
        call(got.callback());
        EXPECT_TRUE(settle(got));
        return got;
    }
    Got<std::optional<BenchmarGCSModel>> benchmark(qint64 seconds, qint64 heroId, const QString &rank,
                                                   const QString &role)
    {
        return run<std::optional<BenchmarGCSModel>>(
            [&](auto done) { reader->benchmark(seconds, heroId, rank, role, &context, done); });
    }
    Got<MetaDataModel> meta(int rank, const QString &role)
    {
        return run<MetaDataModel>([&](auto done) { reader->meta(rank, role, &context, done); });
    }
    Got<SimilarHeroesFile> similar(const QString &role)
    {
        return run<SimilarHeroesFile>([&](auto done) { reader->similar(role, &context, done); });
    }
    Got<SimilarHeroesFile> tryNext(const QString &role)
    {
        return run<SimilarHeroesFile>([&](auto done) { reader->tryNextSimilar(role, &context, done); });
    }

    QObject context;
    std::unique_ptr<StaticSharedData> reader;
};

} // namespace

TEST(StaticSharedDataInstance, ReadsTheIndexFromTheStaticContentHost)
{
    EXPECT_EQ(StaticSharedData::defaultIndexUrl(), QStringLiteral("https://") +
                                                       QString::fromUtf8(config::kDefaultStaticContentHost) +
                                                       "/shared-data/v1/index.json");
}

TEST_F(StaticSharedDataTest, BenchmarkReadsTheBucketOfTheMatchLength)
{
    server->route("GET", "/shared-data/v1/benchmarks/12/divine/soft_support.json",
                  jsonResponse(R"({"buckets": {"35_40": {"kills": 7, "net_worth": 15000},
                                               "15_20": {"kills": 2}, "85_90": {"kills": 30}}})"));
    const struct {
        qint64 seconds;
        double kills;
    } cases[] = {{2220, 7}, {300, 2}, {6000, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto got = benchmark(c.seconds, 12, "Immortal", "Soft Support");
        ASSERT_TRUE(got.ok()) << got.error().toStdString();
        ASSERT_TRUE(got.value());
        EXPECT_EQ(got.value()->kills, c.kills);
    }
    EXPECT_EQ(benchmark(2220, 12, "immortal", "soft_support").value()->netWorth, 15000);
    // One index request and one file request serve every query.
    EXPECT_EQ(server->requestCount(kIndexPath), 1);
    EXPECT_EQ(server->requestCount("/shared-data/v1/benchmarks/12/divine/soft_support.json"), 1);
    EXPECT_TRUE(diskRecord("benchmark/12/divine/soft_support"));
}

TEST_F(StaticSharedDataTest, BenchmarkOutcomes)
{
    server->route("GET", "/shared-data/v1/benchmarks/5/herald/carry.json",
                  jsonResponse(R"({"buckets": {}})"));
    server->route("GET", "/shared-data/v1/benchmarks/6/herald/carry.json", jsonResponse(R"({"stats": {}})"));
    server->route("GET", "/shared-data/v1/benchmarks/7/herald/carry.json",
                  jsonResponse(R"({"buckets": {"15_20": {"kills": "5"}}})"));
    const struct {
        qint64 heroId;
        const char *rank;
        const char *role;
        const char *error; // empty: no file, so nothing
    } cases[] = {
        {4, "Herald", "Carry", ""}, // the server answers 404
        {5, "Herald", "Carry", "StaticDataException: benchmark bucket missing"},
        {6, "Herald", "Carry", "StaticDataException: benchmark file has no buckets"},
        {0, "Herald", "Carry", "StaticDataException: benchmark query rejected: 0/herald/carry"},
        {5, "Titan", "Carry", "StaticDataException: benchmark query rejected: 5/titan/carry"},
        {5, "Herald", "Support", "StaticDataException: benchmark query rejected: 5/herald/support"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heroId);
        const auto got = benchmark(60, c.heroId, c.rank, c.role);
        if (*c.error) {
            EXPECT_EQ(got.error(), QString::fromUtf8(c.error));
        } else {
            ASSERT_TRUE(got.ok()) << got.error().toStdString();
            EXPECT_EQ(got.value(), std::nullopt);
        }
    }
    // A bucket that does not read passes its own error through.
    const auto mistyped = benchmark(60, 7, "herald", "carry");
    ASSERT_FALSE(mistyped.ok());
    EXPECT_THROW(mistyped.result->get(), JsonTypeError);
}

TEST_F(StaticSharedDataTest, MetaAsksForTheVariantOfRankAndRole)
{
    server->setFallback([](const HttpRequest &request) {
        const QByteArray path = request.path();
        if (!path.startsWith("/shared-data/v1/meta/"))
            return HttpResponse::json(404, "{}");
        const QByteArray variant = path.mid(21).chopped(5);
        return jsonResponse(R"({"game": "dota2", "selected_role": ")" + variant +
                            R"(", "data_available": true})");
    });
    const struct {
        int rank;
        const char *role;
        const char *variant;
    } cases[] = {
        {49, "carry", "carry.rank_low"},
        {50, "carry", "carry.rank_high"},
        {20, "2", "mid.rank_low"},
        {70, "", "all.rank_high"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        const auto got = meta(c.rank, QString::fromUtf8(c.role));
        ASSERT_TRUE(got.ok()) << got.error().toStdString();
        EXPECT_EQ(got.value().selectedRole, QString::fromUtf8(c.variant));
        EXPECT_TRUE(got.value().dataAvailable);
        EXPECT_TRUE(diskRecord(QStringLiteral("meta/") + c.variant));
    }
    // The http url_template is never used.
    for (const HttpRequest &request : server->requests())
        EXPECT_FALSE(request.path().startsWith("/meta/"));
}

TEST_F(StaticSharedDataTest, MetaFailures)
{
    server->route("GET", "/shared-data/v1/meta/carry.rank_low.json",
                  jsonResponse(R"(["not", "an", "object"])"));
    server->route("GET", "/shared-data/v1/meta/mid.rank_low.json", jsonResponse(R"({"updated_at": 5})"));
    const struct {
        int rank;
        const char *role;
        const char *error;
    } cases[] = {
        {81, "carry",
         "StaticDataException: meta query rejected (Invalid argument (playerRank): must be from 0 to 80, not "
         "81)"},
        {10, "support",
         R"(StaticDataException: meta query rejected (Invalid argument (selectedRole): unknown role "support"))"},
        {10, "soft support",
         R"(StaticDataException: meta query rejected (Invalid argument (selectedRole): unknown role "soft support"))"},
        {10, "offlane", "StaticDataException: meta variant offlane.rank_low not found (404)"},
        {10, "carry", "StaticDataException: meta is not an object"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(meta(c.rank, QString::fromUtf8(c.role)).error(), QString::fromUtf8(c.error));
    }
    EXPECT_TRUE(meta(10, "mid").error().startsWith("StaticDataException: meta body does not parse ("));
}

TEST_F(StaticSharedDataTest, SimilarChecksTheFileAndMemoisesIt)
{
    server->route("GET", "/shared-data/v1/similar/carry.json",
                  jsonResponse(similarFile("carry"), {}, "max-age=60"));
    const auto got = similar(" Carry ");
    ASSERT_TRUE(got.ok()) << got.error().toStdString();
    ASSERT_TRUE(got.value().anchors.contains(1));
    EXPECT_EQ(got.value().anchors.value(1).similar.value(0).reasons, QStringList{"Good laner"});
    EXPECT_TRUE(diskRecord("similar/carry"));

    // Past the file's and the index's lifetimes: the index is revalidated, the file is not asked for.
    clock.advance(3601s);
    ASSERT_TRUE(similar("carry").ok());
    EXPECT_EQ(server->requestCount("/shared-data/v1/similar/carry.json"), 1);
    EXPECT_EQ(server->requestCount(kIndexPath), 2);

    // A new index pointing elsewhere replaces the memo.
    clock.advance(301s);
    QByteArray moved = kIndex;
    moved.replace("similar/{role}.json", "similar-v2/{role}.json");
    server->route("GET", kIndexPath, jsonResponse(moved, "\"idx2\""));
    server->route("GET", "/shared-data/v1/similar-v2/carry.json", jsonResponse(similarFile("")));
    const auto replaced = similar("carry");
    ASSERT_TRUE(replaced.ok()) << replaced.error().toStdString(); // a file without a role is accepted
    EXPECT_EQ(server->requestCount("/shared-data/v1/similar-v2/carry.json"), 1);
}

TEST_F(StaticSharedDataTest, SimilarFailures)
{
    server->route("GET", "/shared-data/v1/similar/carry.json", jsonResponse(similarFile("mid")));
    server->route("GET", "/shared-data/v1/similar/mid.json",
                  jsonResponse(similarFile("mid", "similar_heroes_v2")));
    server->route("GET", "/shared-data/v1/similar/offlane.json",
                  jsonResponse(similarFile("offlane", "similar_heroes_v1", 2)));
    const struct {
        const char *role;
        const char *error;
    } cases[] = {
        {"carry", "StaticDataException: similar file is for mid, not carry"},
        {"mid", R"(StaticDataException: similar schema "similar_heroes_v2" not supported)"},
        {"offlane", "StaticDataException: similar contract_version 2 not supported"},
        {"hard support", "StaticDataException: similar has no hard_support file"},
        {"support", "StaticDataException: unknown role: support"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(similar(QString::fromUtf8(c.role)).error(), QString::fromUtf8(c.error));
    }

    QByteArray unlisted = kIndex;
    unlisted.replace(R"("roles": ["carry", "mid", "offlane"])", R"("version": 3)");
    clock.advance(300s);
    server->route("GET", kIndexPath, jsonResponse(unlisted));
    EXPECT_EQ(similar("soft_support").error(), "StaticDataException: similar soft_support not found (404)");
    server->route("GET", "/shared-data/v1/similar/soft_support.json", jsonResponse(R"({"heroes": 5})"));
    clock.advance(3600s);
    EXPECT_EQ(similar("soft_support").error(),
              "StaticDataException: similar soft_support does not parse (similar has no heroes list)");
}

TEST_F(StaticSharedDataTest, TryNextSimilarOnlyForRolesOfTheRoleMetaDataset)
{
    server->route("GET", "/shared-data/v1/similar/mid.json", jsonResponse(similarFile("mid")));
    const auto mid = tryNext("mid");
    ASSERT_TRUE(mid.ok()) << mid.error().toStdString();
    EXPECT_EQ(mid.value().roleName, "mid");
    EXPECT_EQ(tryNext("offlane").error(), "StaticDataException: role_meta has no offlane file");
    EXPECT_EQ(server->requestCount("/shared-data/v1/role_meta/mid.json"), 0);
    EXPECT_EQ(server->requestCount("/shared-data/v1/similar/offlane.json"), 0);
}

TEST_F(StaticSharedDataTest, AnUnusableIndexFailsEveryQuery)
{
    const struct {
        const char *name;
        HttpResponse index;
        const char *error;
    } indexes[] = {
        {"contract 2", jsonResponse(R"({"contract_version": 2, "meta": {"path_template": "m/{variant}"}})"),
         "StaticDataException: pointer file does not match contract (unsupported contract_version 2)"},
        {"no contract", jsonResponse(R"({"meta": {"path_template": "m/{variant}"}})"),
         "StaticDataException: pointer file does not match contract (unsupported contract_version null)"},
        {"missing", HttpResponse::json(404, "{}"), "StaticDataException: pointer file not found (404)"},
        {"server error", HttpResponse::json(502, "{}"), "StaticDataException: GET failed: badResponse 502 ("},
    };
    for (const auto &c : indexes) {
        SCOPED_TRACE(c.name);
        server->route("GET", kIndexPath, c.index);
        reader = std::make_unique<StaticSharedData>(url(kIndexPath), disk, sinks());
        for (const QString &error : {benchmark(2220, 1, "herald", "carry").error(), meta(10, "carry").error(),
                                     similar("carry").error(), tryNext("carry").error()})
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    }
    // Only the index was ever asked for.
    for (const HttpRequest &request : server->requests())
        EXPECT_EQ(request.path(), kIndexPath);
}

TEST_F(StaticSharedDataTest, ATemplateWithAnUnknownPlaceholderFails)
{
    QByteArray index = kIndex;
    index.replace("meta/{variant}.json", "meta/{patch}/{variant}.json");
    server->route("GET", kIndexPath, jsonResponse(index));
    EXPECT_EQ(meta(10, "carry").error().toStdString(),
              QStringLiteral("StaticDataException: unfilled meta template: "
                             "http://127.0.0.1:%1/shared-data/v1/meta/{patch}/{variant}.json")
                  .arg(server->port())
                  .toStdString());
}
