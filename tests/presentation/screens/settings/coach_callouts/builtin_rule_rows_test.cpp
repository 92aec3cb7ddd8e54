/*
 * Builds timed, condition and event rows from small rules made in memory, then reads back their
 * tags, detail text, controls and enabled states. The helper functions make a rule of each kind,
 * and a test adds an optional override plus flags such as `pending` and `saving` to reach a given
 * state. A row combines the two: the override decides the value shown, the rule supplies the
 * default beside it. Callbacks passed to a row decide which controls exist and record what the
 * user did.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_facts.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_rows.h"

#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The default of 600 seconds reads as 10:00. Marking the time and the enabled state as editable is
// what gives the row its stepper and its switch.
CatalogRule builtinRowsTimedRule(int at = 600)
{
    CatalogRule rule;
    rule.id = QStringLiteral("stack_camps");
    rule.role = QStringLiteral("Carry");
    rule.text = QStringLiteral("Stack the camps");
    rule.trigger.atTimeSeconds = at;
    rule.userEditable.time = true;
    rule.userEditable.enabled = true;
    return rule;
}

// Speaks when the fact is at least 3000 for 10 seconds. Both numbers are editable, so both appear
// as boxes until a test clears a flag.
CatalogRule builtinRowsConditionRule(const QString &fact)
{
    CatalogRule rule;
    rule.id = QStringLiteral("gold_bank");
    rule.text = QStringLiteral("Spend your gold");
    rule.trigger.type = QStringLiteral("condition");
    rule.trigger.fact = fact;
    rule.trigger.op = QStringLiteral("gte");
    rule.trigger.value = 3000;
    rule.trigger.durationSeconds = 10;
    rule.userEditable.threshold = true;
    rule.userEditable.duration = true;
    rule.userEditable.enabled = true;
    return rule;
}

CatalogRule builtinRowsEventRule(const QString &id)
{
    CatalogRule rule;
    rule.id = id;
    rule.text = QStringLiteral("Push the lane");
    rule.trigger.type = QStringLiteral("event");
    rule.userEditable.enabled = true;
    return rule;
}

// Sets the time alone. The fields left untouched keep falling back to the catalog rule.
BuiltinOverride builtinRowsAt(int seconds)
{
    BuiltinOverride o;
    o.atTimeSeconds = seconds;
    return o;
}

QString builtinRowsDetail(const BuiltinRowBase &row)
{
    // The suffix is the text after the quoted phrase, including its leading separator, so the
    // expected strings begin with " · ".
    return row.rowLayout()->phraseLine()->suffix();
}

} // namespace

TEST(BuiltinRuleRowsTest, ATimedRowShowsItsTimeAndWhatTheUserChanged)
{
    struct Case {
        const char *name;
        std::optional<BuiltinOverride> override;
        bool pending;
        QString value;
        QStringList tags;
        QString detail;
        bool reset;
    };
    // 630 seconds is 10 * 60 + 30, hence 10:30. A pending change shows UNSAVED in place of
    // CUSTOMISED. The staged reset holds an override with no field set: it still counts as
    // unsaved, but the time is back at the catalog's 10:00, so there is no default to mention and
    // nothing to reset.
    const QList<Case> cases{
        {"catalog", std::nullopt, false, "10:00", {}, "", false},
        {"saved", builtinRowsAt(630), false, "10:30", {"CUSTOMISED"}, " · default 10:00", true},
        {"staged", builtinRowsAt(630), true, "10:30", {"UNSAVED"}, " · default 10:00", true},
        {"staged reset", BuiltinOverride{}, true, "10:00", {"UNSAVED"}, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuiltinRuleRow row({.rule = builtinRowsTimedRule(), .override = c.override, .pending = c.pending});
        ASSERT_NE(row.stepper(), nullptr);
        EXPECT_EQ(row.stepper()->valueBox()->value(), c.value);
        EXPECT_TRUE(row.stepper()->minus()->isEnabled());
        EXPECT_TRUE(row.stepper()->plus()->isEnabled());
        EXPECT_EQ(row.rowLayout()->tagTexts(), c.tags);
        EXPECT_EQ(builtinRowsDetail(row), c.detail);
        EXPECT_EQ(row.resetButton() != nullptr, c.reset);
        EXPECT_EQ(row.rowLayout()->nameText()->text(), "Stack camps");
        EXPECT_EQ(row.rowLayout()->nameText()->objectName(), "callout-row-name");
        EXPECT_EQ(row.editButton(), nullptr) << "no edit-text callback";
    }

    // This row has a single tag, as the staged case above shows, so `first()` is the UNSAVED tag.
    BuiltinRuleRow staged({.rule = builtinRowsTimedRule(), .override = builtinRowsAt(630), .pending = true});
    EXPECT_EQ(qobject_cast<SettingsTag *>(staged.rowLayout()->tags().first())->color(), QRgb(0xFFF5C542));

    // A step is fifteen seconds and the time can't go below zero. From 15 the minus button can
    // still reach 0:00, from 14 it can't, so it is off.
    for (const auto &[seconds, minusOn] : {std::pair{14, false}, std::pair{15, true}}) {
        BuiltinRuleRow row({.rule = builtinRowsTimedRule(seconds)});
        EXPECT_EQ(row.stepper()->minus()->isEnabled(), minusOn) << seconds;
    }

    // With no editable field the row loses its stepper and switch. The edit button remains because
    // it depends on the `onEditText` callback being given. The 300 second repeat reads as 5:00.
    CatalogRule fixed = builtinRowsTimedRule();
    fixed.userEditable = {};
    fixed.trigger.countdown = true;
    fixed.trigger.repeatIntervalSeconds = 300;
    BuiltinRuleRow plain({.rule = fixed, .onEditText = [] {}});
    EXPECT_EQ(plain.stepper(), nullptr);
    EXPECT_EQ(plain.onSwitch(), nullptr);
    EXPECT_EQ(plain.rowLayout()->tagTexts(), QStringList({"COUNTDOWN", "REPEATS 5:00"}));
    EXPECT_EQ(builtinRowsDetail(plain), " · spoken during the pre-horn countdown");
    EXPECT_EQ(plain.rowLayout()->controls(), QList<QWidget *>({plain.editButton(), plain.previewButton()}));
}

TEST(BuiltinRuleRowsTest, FireTimesFollowTheMovedTime)
{
    struct Case {
        QList<int> fireTimes;
        int catalogAt;
        std::optional<int> overrideAt;
        QString tag;
    };
    // All fire times move by the distance between the override and the catalog time. In the first
    // case that is 30 - 60 = -30, so 60, 120 and 180 become 0:30, 1:30 and 2:30, and the fourth is
    // cut to an ellipsis. In the last it is 0 - 100 = -100: 60 would become -40 and is held at
    // 0:00, while 120 and 180 become 0:20 and 1:20.
    const QList<Case> cases{
        {{60, 120, 180, 240}, 60, 30, "4 TIMES · 0:30, 1:30, 2:30\u2026"},
        {{60, 120, 180}, 60, std::nullopt, "3 TIMES · 1:00, 2:00, 3:00"},
        {{60, 120, 180}, 100, 0, "3 TIMES · 0:00, 0:20, 1:20"},
    };
    for (const Case &c : cases) {
        CatalogRule rule = builtinRowsTimedRule(c.catalogAt);
        rule.trigger.fireTimes = c.fireTimes;
        std::optional<BuiltinOverride> override;
        // Tests for presence, not for a non-zero value, because 0 is a valid moved time and the
        // last case uses it.
        if (c.overrideAt)
            override = builtinRowsAt(*c.overrideAt);
        BuiltinRuleRow row({.rule = rule, .override = override});
        EXPECT_TRUE(row.rowLayout()->tagTexts().contains(c.tag)) << row.rowLayout()->tagTexts().join("|").toStdString();
    }
}

TEST(BuiltinRuleRowsTest, AConditionRowReadsAsASentence)
{
    ConditionBuiltinRow gold({.rule = builtinRowsConditionRule("player.gold")});
    QStringList words;
    // Walks the direct children in the order they were added, which has to match the reading
    // order. Brackets mark the parts that are value boxes, so the expected list shows both the
    // words and what can be tapped.
    for (QWidget *part : gold.conditionLine()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (auto *text = qobject_cast<StyledText *>(part))
            words.append(text->text());
        else if (auto *box = qobject_cast<CutValueBox *>(part))
            words.append("[" + box->value() + "]");
    }
    EXPECT_EQ(words, QStringList({"Speaks when unspent gold goes over", "[3000]", "and stays there for", "[0:10]"}));
    EXPECT_EQ(gold.rowLayout()->tagTexts(), QStringList({"CONDITION"}));

    namespace bc = builtin_callout;
    // The noun is the part after the dot, with underscores turned into spaces. A fact without a
    // dot is used whole and a missing one reads as "value". The gold row above has wording of its
    // own, "unspent gold".
    EXPECT_EQ(bc::noun(QStringLiteral("hero.health_percent")), "health percent");
    EXPECT_EQ(bc::noun(std::nullopt), "value");
    EXPECT_EQ(bc::noun(QStringLiteral("gold")), "gold");
    // The inclusive and strict operators share the same words, so a sentence doesn't tell `gte`
    // from `gt`. Equality and a missing operator both read as "is".
    for (const auto &[op, word] : {std::pair{"gte", "goes over"}, std::pair{"gt", "goes over"},
                                   std::pair{"lte", "drops below"}, std::pair{"lt", "drops below"},
                                   std::pair{"eq", "is"}})
        EXPECT_EQ(bc::opWord(QString::fromLatin1(op)), word) << op;
    EXPECT_EQ(bc::opWord(std::nullopt), "is");

    // Locks the threshold but leaves the hold time editable, so one sentence mixes plain text with
    // a box.
    CatalogRule fixed = builtinRowsConditionRule("hero.health_percent");
    fixed.userEditable.threshold = false;
    fixed.trigger.notBeforeSeconds = 300;
    fixed.trigger.rearmSeconds = 120;
    // The override changes the hold time and the words but not the threshold. The two changes show
    // up as separate tags, CUSTOMISED and REWORDED, while the detail gives the whole catalog
    // condition, "default 3000 for 0:10".
    BuiltinOverride hold;
    hold.durationSeconds = 20;
    hold.text = QStringLiteral("Eat something");
    ConditionBuiltinRow health({.rule = fixed, .override = hold});
    EXPECT_EQ(qobject_cast<CutValueBox *>(health.thresholdView()), nullptr) << "plain text, no tap";
    EXPECT_EQ(qobject_cast<StyledText *>(health.thresholdView())->text(), "3000");
    EXPECT_EQ(qobject_cast<CutValueBox *>(health.holdView())->value(), "0:20");
    EXPECT_EQ(health.rowLayout()->tagTexts(), QStringList({"CONDITION", "REWORDED", "CUSTOMISED"}));
    EXPECT_EQ(builtinRowsDetail(health), " · from 5:00 · at most every 2:00 · default 3000 for 0:10");
    EXPECT_EQ(health.rowLayout()->phraseLine()->quoted(), "\u201CEat something\u201D");
}

TEST(BuiltinRuleRowsTest, AMutedEventIsDimmedUntilAChangeToItIsStaged)
{
    BuiltinOverride muted;
    muted.enabled = false;
    EventRuleRow saved({.rule = builtinRowsEventRule("lane_push_carry"), .override = muted});
    // The tag list starts with a tag that has no text, so any check by position has to count it.
    EXPECT_EQ(saved.rowLayout()->tagTexts(), QStringList({"", "ON EVENT", "MUTED"}));
    EXPECT_DOUBLE_EQ(saved.rowLayout()->textOpacity(), 0.6);
    ASSERT_NE(saved.onSwitch(), nullptr);
    EXPECT_FALSE(saved.onSwitch()->isOn());
    EXPECT_FALSE(saved.frame()->isActive());
    EXPECT_EQ(saved.momentHint()->message(), "Plays when your lane starts pushing forward.");
    EXPECT_EQ(builtinRowsDetail(saved), "");

    // The same muted override, now pending: UNSAVED takes the place of MUTED, and the scope tag is
    // added in capitals.
    EventRuleRow staged({.rule = builtinRowsEventRule("lane_push_carry"),
                         .override = muted,
                         .pending = true,
                         .scopeTag = QStringLiteral("Carry only")});
    EXPECT_EQ(staged.rowLayout()->tagTexts(), QStringList({"", "ON EVENT", "UNSAVED", "CARRY ONLY"}));

    // An id without its own description falls back to a general sentence, so a new catalog event
    // still gets a hint.
    EventRuleRow plain({.rule = builtinRowsEventRule("something_new")});
    EXPECT_EQ(plain.momentHint()->message(), "Plays when the moment happens in game.");
    EXPECT_DOUBLE_EQ(plain.rowLayout()->textOpacity(), 1.0);
    EXPECT_TRUE(plain.onSwitch()->isOn());
}

TEST(BuiltinRuleRowsTest, WhileSavingOnlyThePreviewStaysEnabled)
{
    // Carries both a time and a value, so that one override can serve the three kinds of row. The
    // loop below calls `resetButton()` without a null check and needs that button to exist on each
    // of them.
    std::optional<BuiltinOverride> changed = builtinRowsAt(630);
    changed->value = 2500;
    CatalogRule condition = builtinRowsConditionRule("player.gold");
    // The rows have different classes behind one base pointer, so they are created on the heap.
    // They have no parent, and the loop deletes each one after its checks.
    QList<BuiltinRowBase *> rows{
        new BuiltinRuleRow({.rule = builtinRowsTimedRule(), .override = changed, .saving = true, .onEditText = [] {}}),
        new ConditionBuiltinRow({.rule = condition, .override = changed, .saving = true, .onEditText = [] {}}),
        new EventRuleRow({.rule = builtinRowsEventRule("tormentor_killed"),
                          .override = changed,
                          .saving = true,
                          .onEditText = [] {}}),
    };
    for (BuiltinRowBase *row : rows) {
        SCOPED_TRACE(row->metaObject()->className());
        EXPECT_FALSE(row->editButton()->isEnabled());
        EXPECT_FALSE(row->resetButton()->isEnabled());
        EXPECT_FALSE(row->onSwitch()->isEnabled());
        EXPECT_TRUE(row->previewButton()->button()->isEnabled());
        // These searches cover whatever boxes and steppers a row has. A row without any passes, so
        // the loops don't prove that such controls exist.
        for (CutValueBox *box : row->findChildren<CutValueBox *>())
            EXPECT_FALSE(box->isEnabled()) << box->value().toStdString();
        for (StepperButton *button : row->findChildren<StepperButton *>())
            EXPECT_FALSE(button->isEnabled()) << button->accessibleName().toStdString();
        delete row;
    }
}

TEST(BuiltinRuleRowsTest, TheControlsCallBackInTheirOrder)
{
    // Declared before the row because the callbacks hold a reference to it and it must outlive
    // them.
    QStringList calls;
    BuiltinRuleRow row({.rule = builtinRowsTimedRule(),
                        .override = builtinRowsAt(630),
                        .onToggle = [&](bool on) { calls.append(on ? "on" : "off"); },
                        .onReset = [&] { calls.append("reset"); },
                        .onEditText = [&] { calls.append("edit"); },
                        .onNudge = [&](int step) { calls.append(QString::number(step)); },
                        .onEditTime = [&] { calls.append("time"); }});
    // The order in this list is part of the check: edit, preview, stepper, reset, switch.
    EXPECT_EQ(row.rowLayout()->controls(),
              QList<QWidget *>({row.editButton(), row.previewButton(), row.stepper(), row.resetButton(),
                                row.onSwitch()}));
    EXPECT_EQ(row.stepper()->minus()->accessibleName(), "Fifteen seconds earlier");
    EXPECT_EQ(row.stepper()->plus()->accessibleName(), "Fifteen seconds later");
    EXPECT_EQ(row.stepper()->minus()->nodeLabel(), "Fifteen seconds earlier");
    row.editButton()->activate();
    row.stepper()->minus()->activate();
    row.stepper()->plus()->activate();
    row.stepper()->valueBox()->activate();
    row.resetButton()->activate();
    row.onSwitch()->activate();
    // The stepper reports the change in seconds, -15 or 15, not the new time. The switch reports
    // the state it moves to: the rule is enabled and the override doesn't mute it, so the first
    // activation says "off".
    EXPECT_EQ(calls, QStringList({"edit", "-15", "15", "time", "reset", "off"}));
    EXPECT_EQ(row.stepper()->minus()->sizeHint(), QSize(28, 28));
    EXPECT_EQ(row.stepper()->valueBox()->sizeHint().width(), 64);
    EXPECT_EQ(row.stepper()->valueBox()->sizeHint().height(), 28);
}
