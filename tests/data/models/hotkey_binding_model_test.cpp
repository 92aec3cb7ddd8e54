/*
 * Covers the hotkey settings from a single key combination up to the full set of slots. Reading
 * normalises names to lower case and drops slots it doesn't accept, while display turns the same
 * names into symbols or upper-case labels. Equality ignores order, both among modifiers and among
 * slots, yet the written text keeps the order in which slots were placed. Changing a binding
 * produces a new model, so the tests also look at the original afterwards.
 */
#include "data/models/hotkey_binding_model.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;

namespace {

// A text that does not parse gives an empty object without any report, so a mistake in a test's
// JSON looks like missing members.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(HotkeyBindingModel, DefaultsAreCtrlShiftAndThePosition)
{
    const auto model = HotkeyBindingModel::defaultBindings();
    ASSERT_EQ(model.bindings().size(), 5);
    // Slots are counted from 1 and positions from 0, so slot n sits at n - 1; its key is the
    // slot's own number.
    for (int n = 1; n <= 5; ++n) {
        const auto &[slot, hotkey] = model.bindings().at(n - 1);
        EXPECT_EQ(slot, QString::number(n));
        EXPECT_EQ(hotkey.modifiers(), (QStringList{"ctrl", "shift"}));
        EXPECT_EQ(hotkey.key(), QString::number(n));
    }
    EXPECT_EQ(model.binding("2")->toDisplayTokens(), (QStringList{"\u2303", "\u21E7", "2"}));
    // Checked once through the object and once through the text, since the two are produced by
    // separate methods.
    EXPECT_EQ(HotkeyBindingModel::fromJson(model.toJson()), model);
    EXPECT_EQ(HotkeyBindingModel::fromJson(QJsonDocument::fromJson(model.toJsonText()).object()), model);
    // Here modifiers come before key. QJsonObject would sort key first, so the text can't simply
    // be produced from one.
    EXPECT_TRUE(model.toJsonText().startsWith(
        R"({"hotkey_bindings":{"1":{"modifiers":["ctrl","shift"],"key":"1"},"2":)"));
}

TEST(HotkeyBindingModel, ReadsOnlyTheFiveSlotsThatAreObjects)
{
    struct Case {
        const char *json;
        QStringList slotNames;
    };
    // Slot "7" is outside 1 to 5 and is dropped, as are a text and a null in place of a slot. The
    // last row lists slot 5 first but expects 2 before 5, so the result follows the slot numbers.
    const Case cases[] = {
        {R"({})", {}},
        {R"({"hotkey_bindings": []})", {}},
        {R"({"hotkey_bindings": {"1": {"key": "a"}, "7": {"key": "b"}}})", {"1"}},
        {R"({"hotkey_bindings": {"5": {"key": "e"}, "2": {"key": "b"}, "3": "x", "4": null}})", {"2", "5"}},
    };
    for (const Case &c : cases) {
        const auto model = HotkeyBindingModel::fromJson(parse(c.json));
        QStringList slotNames;
        for (const auto &binding : model.bindings())
            slotNames.append(binding.first);
        EXPECT_EQ(slotNames, c.slotNames) << c.json;
    }
    // A document without bindings gives an empty model; the defaults are not filled in by the
    // reader.
    EXPECT_FALSE(HotkeyBindingModel::fromJson(parse("{}")) == HotkeyBindingModel::defaultBindings());
}

TEST(SingleHotkey, ReadsLooselyTypedModifiersAndRejectsANonTextKey)
{
    struct Case {
        const char *json;
        QStringList modifiers;
        QString key;
    };
    // Modifier elements are turned into text and lower-cased, so 1 becomes "1" and "SHIFT" becomes
    // "shift". A modifiers value that is not a list gives none, and a missing or null key becomes
    // an empty text.
    const Case cases[] = {
        {R"({"modifiers": [1, "SHIFT"], "key": "A"})", {"1", "shift"}, "a"},
        {R"({"modifiers": "ctrl", "key": "x"})", {}, "x"},
        {R"({"modifiers": [true, null, 2.5]})", {"true", "null", "2.5"}, ""},
        {R"({"modifiers": ["Meta"], "key": null})", {"meta"}, ""},
    };
    for (const Case &c : cases) {
        const SingleHotkey hotkey = SingleHotkey::fromJson(parse(c.json));
        EXPECT_EQ(hotkey.modifiers(), c.modifiers) << c.json;
        EXPECT_EQ(hotkey.key(), c.key) << c.json;
    }
    EXPECT_THROW(SingleHotkey::fromJson(parse(R"({"key": 5})")), std::invalid_argument);
    // One bad key fails the read of the whole set; the slot is not skipped the way a non-object
    // slot is.
    EXPECT_THROW(HotkeyBindingModel::fromJson(parse(R"({"hotkey_bindings": {"1": {"key": ["a"]}}})")),
                 std::invalid_argument);
}

TEST(SingleHotkey, DisplayTokens)
{
    // cmd and META share the label Ctrl, and the repeat is kept. A name without a label of its
    // own, such as hyper, is shown in upper case, as is the key.
    EXPECT_EQ(SingleHotkey({"cmd", "META", "alt", "hyper"}, "f5").toDisplayTokens(),
              (QStringList{"Ctrl", "Ctrl", "\u2325", "HYPER", "F5"}));
    EXPECT_EQ(SingleHotkey::fromJson(parse(R"({"modifiers": [], "key": "QW"})")).toDisplayTokens(),
              QStringList{"QW"});
}

TEST(SingleHotkey, EqualityIgnoresModifierOrderAndIsSymmetric)
{
    // Both operands are built directly and not read from JSON, so the table tests comparison
    // alone.
    struct Case {
        SingleHotkey a;
        SingleHotkey b;
        bool equal;
    };
    const Case cases[] = {
        {{{"shift", "ctrl"}, "1"}, {{"ctrl", "shift"}, "1"}, true},
        {{{"ctrl"}, "1"}, {{"ctrl"}, "2"}, false},
        {{{"ctrl"}, "1"}, {{"ctrl", "shift"}, "1"}, false},
        // A repeated name must not make one side "contain" the other.
        {{{"ctrl", "shift"}, "1"}, {{"ctrl", "ctrl"}, "1"}, false},
        {{{}, "1"}, {{}, "1"}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        // Equal values must share a hash or lookups in hashed containers would miss them. Unequal
        // values may collide, so nothing is asked of them.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
}

TEST(HotkeyBindingModel, CopyWithBindingKeepsPlacesAndLeavesTheOriginal)
{
    const SingleHotkey ctrl3({"ctrl", "shift"}, "3");
    // Slot 3 is left out of the middle, so that adding it shows whether it lands at its number or
    // at the end.
    const HotkeyBindingModel missing3({{"1", {{"ctrl", "shift"}, "1"}},
                                       {"2", {{"ctrl", "shift"}, "2"}},
                                       {"4", {{"ctrl", "shift"}, "4"}},
                                       {"5", {{"ctrl", "shift"}, "5"}}});
    const auto added = missing3.copyWithBinding("3", ctrl3);
    EXPECT_EQ(missing3.bindings().size(), 4);
    ASSERT_EQ(added.bindings().size(), 5);
    EXPECT_EQ(added.bindings().last().first, "3");
    // The order is now 1, 2, 4, 5, 3, yet the model equals the defaults. Comparison therefore goes
    // by slot and not by position, and the hash on the next line has to ignore position as well.
    EXPECT_EQ(added, HotkeyBindingModel::defaultBindings());
    EXPECT_EQ(qHash(added), qHash(HotkeyBindingModel::defaultBindings()));
    EXPECT_TRUE(added.toJsonText().endsWith(R"("3":{"modifiers":["ctrl","shift"],"key":"3"}}})"));

    // An existing slot is replaced in place: "1" stays first and does not move to the end as a new
    // slot would.
    const auto replaced = added.copyWithBinding("1", SingleHotkey({"alt"}, "q"));
    EXPECT_EQ(replaced.bindings().first().first, "1");
    EXPECT_EQ(replaced.binding("1"), SingleHotkey({"alt"}, "q"));
    EXPECT_FALSE(replaced == added);
}
