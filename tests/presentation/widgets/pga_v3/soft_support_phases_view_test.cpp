/*
 * Checks how soft-support match stats become phase cards, in two styles. Some tests call the
 * static builders (wisdomChip, smokesChip, laning, mid, late) with stats parsed from short JSON
 * strings and read back the texts, colours and variants of the resulting widgets. Others build the
 * whole view from a role name and a phases object, then look at its three items. Cards from the
 * static builders have no parent, so the tests hold them in unique_ptr, and widget pointers found
 * inside a card are good only while that card lives.
 */
#include "presentation/widgets/pga_v3/soft_support_phases/soft_support_phases_view.h"

#include "core/theme/pga_v3_kit_styles.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"

#include "role_phases_test_fixture.h"

using namespace kestrevan;

namespace {

// Adds readers that flatten widgets into plain strings, so one list comparison covers content,
// order and absence at once. The model, json and layOut helpers come from the base fixture.
class SoftSupportPhasesViewTest : public test::RolePhasesTest {
protected:
    // The phase decides how the JSON is read, so the keys in the text have to belong to the phase
    // passed here.
    static SoftSupportPhaseStats stats(const char *text, MatchPhase phase)
    {
        return SoftSupportPhaseStats::fromJson(json(text), phase);
    }

    static QString chipText(const PhaseChip &chip)
    {
        // A missing note is written as "none", which keeps it apart from a note that is present
        // but empty: that one would leave nothing after the last bar.
        return chip.value + u'|' + chip.label + u'|' + chip.note.value_or(QStringLiteral("none"));
    }

    // The texts of the saves card's keyed lines, in key order.
    static QStringList savesTexts(const PhaseSubBlock &card)
    {
        QStringList out;
        for (const MidFigureLine *line : card.findChildren<MidFigureLine *>()) {
            // The prefix filter drops figure lines under the card that belong to other content.
            // Key and text are joined with '=', so a pill that moves to another index fails as
            // well as one with the wrong text.
            if (line->objectName().startsWith(u"saves-"))
                out.append(line->objectName() + u'=' + line->figure());
        }
        return out;
    }

    // Finds the card by its visible header text, so a change to that title makes this return null.
    // Null is also the expected result when a phase has no saves to show.
    static PhaseSubBlock *savesCard(const PhaseV3Shell &shell)
    {
        for (PhaseSubBlock *block : shell.findChildren<PhaseSubBlock *>()) {
            if (block->header()->text() == u"SAVES & UTILITY")
                return block;
        }
        return nullptr;
    }
};

} // namespace

// An empty phase keeps its place as a PhaseEmpty item, so the view holds three items whatever the
// data. The second half feeds the same phases to two roles: the carry gets empty cards although
// each phase has data, and the soft support gets real ones.
TEST_F(SoftSupportPhasesViewTest, EmptyAndOtherRolesPhasesShowTheEmptyCards)
{
    SoftSupportPhasesView empty(model("pos 4", "{}"));
    layOut(empty, 900);
    ASSERT_EQ(empty.items().size(), 3);
    for (QWidget *item : empty.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);

    const char *phases = R"({"0-10_min": {"smoke_used_0_10": 1}, "10-30_min": {"kills_10_30": 2},
                             "30+_min": {"kills_30_plus": 1}})";
    SoftSupportPhasesView asCarry(model("carry", phases));
    for (QWidget *item : asCarry.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);
    SoftSupportPhasesView asSoft(model("soft support", phases));
    const QStringList subtitles{"Laning · Setup & pressure", "Mid game · Tempo & impact",
                                "Late game · Closing presence"};
    // The size has to hold before the loop, because at(i) needs a valid index.
    ASSERT_EQ(asSoft.items().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qobject_cast<PhaseV3Shell *>(asSoft.items().at(i))->subtitle(), subtitles.at(i));
}

// Times are match seconds shown as minutes and seconds: 421 is 7 * 60 + 1, so 7:01, and 840 is
// 14:00. The label is singular just for a count of 1, and a missing record reads like a count of
// 0.
TEST_F(SoftSupportPhasesViewTest, WisdomChipTable)
{
    const auto runes = [](qint64 count, QJsonArray times) { return WisdomRunesSecured{count, times}; };
    const struct {
        std::optional<WisdomRunesSecured> runes;
        const char *text;
        PhaseChipVariant variant;
    } rows[] = {
        {runes(1, {421}), "1|Wisdom Rune|7:01", PhaseChipVariant::good},
        {runes(0, {}), "0|Wisdom Runes|none", PhaseChipVariant::muted},
        {std::nullopt, "0|Wisdom Runes|none", PhaseChipVariant::muted},
        // The value follows the count and the note the times, each on its own.
        {runes(2, {840}), "2|Wisdom Runes|14:00", PhaseChipVariant::good},
        {runes(2, {840, 1260.5}), "2|Wisdom Runes|14:00 · 21:00", PhaseChipVariant::good},
        // An element that is not a number is left out of the note.
        {runes(2, {"soon", 421}), "2|Wisdom Runes|7:01", PhaseChipVariant::good},
        {runes(1, {QJsonValue()}), "1|Wisdom Rune|none", PhaseChipVariant::good},
    };
    for (const auto &row : rows) {
        // The optional goes in as it is, so the chip itself turns an absent record into a muted 0.
        const PhaseChip chip = SoftSupportPhasesView::wisdomChip(row.runes);
        EXPECT_EQ(chipText(chip), QString::fromUtf8(row.text));
        EXPECT_EQ(chip.variant, row.variant) << row.text;
    }
}

// Laning is good from one smoke on, while the mid game needs two: one smoke there is flat. Zero is
// muted in both, and so is -1 in laning, though the chip still prints the negative number.
TEST_F(SoftSupportPhasesViewTest, SmokesChipByPhase)
{
    const struct {
        qint64 smokes;
        bool midGame;
        PhaseChipVariant variant;
    } rows[] = {{1, false, PhaseChipVariant::good},  {0, false, PhaseChipVariant::muted},
                {-1, false, PhaseChipVariant::muted}, {1, true, PhaseChipVariant::flat},
                {2, true, PhaseChipVariant::good},   {0, true, PhaseChipVariant::muted}};
    for (const auto &row : rows) {
        const PhaseChip chip = SoftSupportPhasesView::smokesChip(row.smokes, row.midGame);
        EXPECT_EQ(chip.label, QStringLiteral("Smokes"));
        // The value is the raw count, without clamping.
        EXPECT_EQ(chip.value, QString::number(row.smokes));
        EXPECT_FALSE(chip.note);
        EXPECT_EQ(chip.variant, row.variant) << row.smokes << (row.midGame ? " mid" : " laning");
    }

    // Each phase's card reads its own smokes and wisdom runes.
    std::unique_ptr<PhaseV3Shell> laning(SoftSupportPhasesView::laning(
        stats(R"({"smoke_used_0_10": 1, "wisdom_runes_secured": {"count": 1, "times": [421]}})",
              MatchPhase::Minutes0To10)));
    QStringList texts;
    for (const PhaseChipBox *box : laning->findChildren<PhaseChipBox *>())
        texts.append(chipText(box->chip()));
    // The list also fixes the order, smokes before wisdom runes, and shows that laning adds no
    // further chips.
    EXPECT_EQ(texts, QStringList({"1|Smokes|none", "1|Wisdom Rune|7:01"}));
}

// The card appears when there is a landed save or a purchased item. A count of 0 with two items
// shows it, and so does a count of 3 without items; 0 with an empty list, or no saves record at
// all, leaves it out.
TEST_F(SoftSupportPhasesViewTest, SavesCard)
{
    const auto card = [](const char *saves) {
        // The argument is the JSON object placed under save_items_on_allies, so each case spells
        // out just the saves.
        const QString text = QStringLiteral(R"({"save_items_on_allies": %1})").arg(QString::fromUtf8(saves));
        return std::unique_ptr<PhaseV3Shell>(SoftSupportPhasesView::mid(
            SoftSupportPhaseStats::fromJson(QJsonDocument::fromJson(text.toUtf8()).object(), MatchPhase::Minutes10To30)));
    };

    // The first item has an empty display name and falls back to its internal name; 754 seconds
    // gives 12:34. The second has purchase time 0, which is shown as no time rather than 0:00.
    auto unnamed = card(R"({"items_used_on_allies_count": 0, "items_purchased": [
        {"internal_name": "item_glimmer_cape", "item": "", "purchase_time": 754},
        {"internal_name": "item_force_staff", "item": "Force Staff", "purchase_time": 0}]})");
    ASSERT_NE(savesCard(*unnamed), nullptr);
    EXPECT_EQ(savesTexts(*savesCard(*unnamed)),
              QStringList({"saves-count=0", "saves-caption=SAVES LANDED", "saves-pill-0=item_glimmer_cape · 12:34",
                           "saves-pill-1=Force Staff"}));
    const auto *pill = savesCard(*unnamed)->findChild<MidFigureLine *>(QStringLiteral("saves-pill-0"));
    EXPECT_EQ(pill->border(), pgaV3KitStyle().phase.pillBorder);
    EXPECT_EQ(savesCard(*unnamed)->findChild<MidFigureLine *>(QStringLiteral("saves-count"))->figureColor(),
              pgaV3KitStyle().phase.good);

    auto countOnly = card(R"({"items_used_on_allies_count": 3})");
    // With no items, one placeholder line stands where the pills would be.
    EXPECT_EQ(savesTexts(*savesCard(*countOnly)),
              QStringList({"saves-count=3", "saves-caption=SAVES LANDED", "saves-none=No save items purchased"}));

    EXPECT_EQ(savesCard(*card(R"({"items_used_on_allies_count": 0, "items_purchased": []})")), nullptr);
    // The phase has other data here, so the mid card is built but has no saves block.
    std::unique_ptr<PhaseV3Shell> absent(
        SoftSupportPhasesView::mid(stats(R"({"kills_10_30": 1})", MatchPhase::Minutes10To30)));
    EXPECT_EQ(savesCard(*absent), nullptr);
}

TEST_F(SoftSupportPhasesViewTest, MidAndLateCards)
{
    std::unique_ptr<PhaseV3Shell> mid(SoftSupportPhasesView::mid(stats(
        R"({"kill_participation": 68, "kills_10_30": 2, "deaths_10_30": 4, "assists_10_30": 13,
            "obs_placed_10_30": 6, "sen_placed_10_30": 8})",
        MatchPhase::Minutes10To30)));
    auto *kp = mid->findChild<MidKpCard *>();
    ASSERT_NE(kp, nullptr);
    // The ring shows the supplied participation as it is; it is not worked out from the kills and
    // assists beside it.
    EXPECT_EQ(kp->ring()->centerText(), QStringLiteral("68%"));
    QStringList rows;
    for (const MidSpreadLine *row : kp->rows())
        rows.append(row->left() + u'=' + row->right());
    EXPECT_EQ(rows, QStringList({"KILLS=2", "DEATHS=4", "ASSISTS=13"}));
    // Without teamfight data the figure is a dash instead of a zero, and the caption stays.
    EXPECT_EQ(mid->findChild<PhaseTfCard *>()->figureText(), QStringLiteral("—"));
    EXPECT_EQ(mid->findChild<PhaseTfCard *>()->caption(), QStringLiteral("TEAMFIGHTS ATTENDED"));
    auto *vision = mid->findChild<PhaseVisionBar *>();
    EXPECT_EQ(vision->count(VisionKind::observer), 6);
    EXPECT_EQ(vision->count(VisionKind::sentry), 8);

    // The late card gets a smoke count under a 10-30 key, and the chip check below expects no
    // smokes chip from it.
    std::unique_ptr<PhaseV3Shell> late(SoftSupportPhasesView::late(
        stats(R"({"smoke_used_10_30": 3, "buyback_readiness": {"death_logs": [
                    {"death_time": 2000, "had_buyback": false, "used_buyback": false}]}})",
              MatchPhase::Minutes30Plus),
        0));
    auto *timeline = late->findChild<PhaseBuybackTimeline *>();
    ASSERT_NE(timeline, nullptr);
    // The one death is at 2000 seconds, or 33:20, yet the axis still runs to 60:00.
    EXPECT_EQ(timeline->axisTexts().last(), QStringLiteral("60:00"));
    const QList<PhaseChipBox *> chips = late->findChildren<PhaseChipBox *>();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chipText(chips[0]->chip()), QStringLiteral("0|Wisdom Runes|none"));
}

// Three pills in a view 640 wide put the saves card under enough pressure to test wrapping, and
// the filled phases around it test the spacing.
TEST_F(SoftSupportPhasesViewTest, FullMatchLaysOut)
{
    const char *phases = R"({"0-10_min": {"lane_result": "won", "obs_placed_0_10": 3},
        "10-30_min": {"save_items_on_allies": {"items_used_on_allies_count": 3, "items_purchased": [
            {"internal_name": "item_glimmer_cape", "item": "Glimmer Cape", "purchase_time": 1130},
            {"internal_name": "item_force_staff", "item": "Force Staff", "purchase_time": 1500},
            {"internal_name": "item_ghost", "item": "Ghost Scepter", "purchase_time": 1700}]}},
        "30+_min": {"kills_30_plus": 1}})";
    SoftSupportPhasesView view(model("soft support", phases));
    layOut(view, 640);
    ASSERT_EQ(view.items().size(), 3);
    // QRect::bottom() is top + height - 1, so the extra 1 is taken off to get the real gap of 14
    // pixels between the mid and late cards.
    EXPECT_EQ(view.items()[2]->y() - view.items()[1]->geometry().bottom() - 1, 14);
    // The pills wrap inside the saves card rather than running out of it.
    const QWidget *last = view.findChild<MidFigureLine *>(QStringLiteral("saves-pill-2"));
    ASSERT_NE(last, nullptr);
    const QWidget *card = last->parentWidget();
    // The pill may sit in nested containers, so the walk goes up to the nearest PhaseSubBlock
    // instead of trusting the direct parent.
    while (card && !qobject_cast<const PhaseSubBlock *>(card))
        card = card->parentWidget();
    ASSERT_NE(card, nullptr);
    // Mapping to the card puts both rectangles in the same coordinates; the pill's own geometry is
    // relative to its direct parent.
    const QRect pill(last->mapTo(card, QPoint(0, 0)), last->size());
    EXPECT_TRUE(card->rect().contains(pill)) << pill.x() << "," << pill.y() << " in " << card->width();
}
