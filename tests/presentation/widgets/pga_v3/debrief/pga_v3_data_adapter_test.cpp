/*
 * Checks how a match record becomes plain display data, with no widget involved. Each test parses
 * a JSON literal into a PGADetailsModel, then passes one section of it, or the whole record, to a
 * static function of the adapter. The expectations cover row order, fallback names, tones and what
 * a missing section yields.
 */
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

PGADetailsModel adapterRecord(const char *json)
{
    // A literal that fails to parse gives a null document and so an empty object, which makes a
    // typo in a test's JSON behave like "{}" instead of raising an error.
    return PGADetailsModel::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

TEST(PgaV3DataAdapterTest, EmptySessionGivesElevenFlatRowsNamedByTheirKeys)
{
    const QList<PgaV3SessionRow> rows = PgaV3DataAdapter::sessionRows(adapterRecord("{}").sessionScreen);
    // The list accesses further down rely on this size, so the test stops here if it is wrong.
    ASSERT_EQ(rows.size(), 11);
    QStringList keys;
    for (const PgaV3SessionRow &row : rows) {
        keys.append(row.key);
        EXPECT_EQ(row.displayName, row.key);
        EXPECT_EQ(row.raw, 0);
        EXPECT_EQ(row.benchmark, 0);
        EXPECT_EQ(row.tone, PgaV3Tone::flat);
    }
    EXPECT_EQ(keys, PgaV3DataAdapter::sessionKeys());
    EXPECT_EQ(keys.first(), "net_worth");
    EXPECT_EQ(keys[5], "deaths");
    EXPECT_EQ(keys.last(), "sentry_wards_placed");
}

TEST(PgaV3DataAdapterTest, MetadataNamesARowOnlyThroughATextDisplayName)
{
    // Only a string under display_name renames the row. An object without it, a bare string, a
    // number and null fall back to the key.
    const struct {
        const char *metadata;
        const char *name;
    } cases[] = {
        {R"({"net_worth": {"display_name": "Net worth"}})", "Net worth"},
        {R"({"net_worth": {"tool_tip": "no name"}})", "net_worth"},
        {R"({"net_worth": "Net worth"})", "net_worth"},
        {R"({"net_worth": {"display_name": 12}})", "net_worth"},
        {R"({"net_worth": {"display_name": null}})", "net_worth"},
    };
    for (const auto &c : cases) {
        // The two closing braces end session_screen and the root object; the case supplies just
        // the metadata value.
        const QByteArray json = QByteArray(R"({"session_screen": {"metadata": )") + c.metadata + "}}";
        const QList<PgaV3SessionRow> rows = PgaV3DataAdapter::sessionRows(adapterRecord(json.constData()).sessionScreen);
        EXPECT_EQ(rows.first().displayName, QString::fromUtf8(c.name)) << c.metadata;
    }
    EXPECT_EQ(PgaV3DataAdapter::sessionRows(adapterRecord("{}").sessionScreen).first().displayName, "net_worth");
}

TEST(PgaV3DataAdapterTest, RowsJudgeDeathsLowerIsBetter)
{
    const PGADetailsModel record = adapterRecord(
        R"({"session_screen": {"deaths": {"raw": 9, "benchmark": 5}, "kills": {"raw": 9, "benchmark": 5},
            "death_participation": {"raw": 20.5, "benchmark": 40}}})");
    const QList<PgaV3SessionRow> rows = PgaV3DataAdapter::sessionRows(record.sessionScreen);
    const auto row = [&rows](const char *key) {
        return *std::find_if(rows.begin(), rows.end(), [key](const PgaV3SessionRow &r) { return r.key == key; });
    };
    // Deaths and kills carry the same 9 against 5, so the opposite tones come from the key alone.
    // Death participation is also lower-is-better: 20.5 is under its benchmark of 40 and reads up.
    EXPECT_EQ(row("deaths").tone, PgaV3Tone::down);
    EXPECT_EQ(row("kills").tone, PgaV3Tone::up);
    EXPECT_EQ(row("death_participation").tone, PgaV3Tone::up);
    EXPECT_EQ(row("death_participation").raw, 20.5);
    EXPECT_NE(PgaV3DataAdapter::statForKey(record.sessionScreen, u"deaths"), nullptr);
    EXPECT_EQ(PgaV3DataAdapter::statForKey(record.sessionScreen, u"gpm"), nullptr);
}

TEST(PgaV3DataAdapterTest, KeyItemsComeInTimeOrderAndEqualTimesKeepTheirMapOrder)
{
    const PGADetailsModel record = adapterRecord(
        R"({"key_items_timing": {"blink": {"id": 1, "time": 900}, "bkb": {"id": 116, "time": 420, "count": 2},
            "manta": {"id": 147, "time": 1500}, "boots": {"id": 29, "time": 900}}})");
    // QJsonObject keeps its keys sorted, so blink comes before boots. Both have time 900 and must
    // stay in that order between bkb at 420 and manta at 1500.
    const QList<PgaV3KeyItem> items = PgaV3DataAdapter::keyItems(record.keyItemsTiming);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], (PgaV3KeyItem{"bkb", 420, 116, 2}));
    EXPECT_EQ(items[1].name, "blink");
    EXPECT_EQ(items[2].name, "boots");
    // No count is given for manta, and it reads as 1.
    EXPECT_EQ(items[3], (PgaV3KeyItem{"manta", 1500, 147, 1}));
}

TEST(PgaV3DataAdapterTest, PhaseTakesFollowThePhasesPresent)
{
    const QList<PgaV3PhaseTake> late =
        PgaV3DataAdapter::phaseAi(adapterRecord(R"({"ai_phase_analysis": {"30_plus_min": {"score": 6}}})").aiPhaseAnalysis);
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late[0].key, "30_plus_min");
    EXPECT_EQ(late[0].rangeText, "30+ min");
    EXPECT_EQ(late[0].label, "Late game");
    EXPECT_EQ(late[0].phase.score, 6);

    EXPECT_TRUE(PgaV3DataAdapter::phaseAi(AiPhaseAnalysisModel::empty()).isEmpty());

    // An empty object still counts as a present phase, and the takes run from early to late
    // although the literal starts with the last phase.
    const PgaV3DebriefData all = PgaV3DataAdapter::forDetails(adapterRecord(
        R"({"ai_phase_analysis": {"30_plus_min": {}, "0_10_min": {"score": 7}, "10_30_min": {}}})"));
    ASSERT_EQ(all.phaseTakes.size(), 3);
    EXPECT_EQ(all.phaseTakes[0].rangeText, QString::fromUtf8("0 \u2014 10 min"));
    EXPECT_EQ(all.phaseTakes[0].label, "Laning");
    EXPECT_EQ(all.phaseTakes[1].rangeText, QString::fromUtf8("10 \u2014 30 min"));
    EXPECT_EQ(all.phaseTakes[1].label, "Mid game");
    EXPECT_EQ(all.sessionRows.size(), 11);
}

} // namespace
} // namespace kestrevan
