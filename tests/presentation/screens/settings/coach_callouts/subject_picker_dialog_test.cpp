/*
 * Checks the dialog that offers the subjects of a catalog, from its grouping rules up to the
 * condition it returns. The static grouping function is tested alone with search strings, then a
 * dialog is built without a route to follow its groups as the search text changes. The last test
 * goes through `showSubjectPicker`, where the future carries either a new condition or nothing.
 * Groups are read again after a search changes, since the list then holds different ones.
 */
#include "presentation/screens/settings/coach_callouts/conditional/subject_picker_dialog.h"

#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include "conditional_catalog_fixture.h"
#include "wait.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrevan;

namespace {

// "Title: label, label" per group, as the picker lists them.
std::vector<std::string> pickerListing(const QList<SubjectPickerGroup> &groups)
{
    std::vector<std::string> out;
    // Flattening each group to one string keeps both orders, groups and entries, so a single
    // comparison covers them.
    for (const SubjectPickerGroup &group : groups) {
        QStringList labels;
        for (const SubjectPickerEntry &entry : group.entries)
            labels.append(entry.label);
        out.push_back((group.title + QStringLiteral(": ") + labels.join(QStringLiteral(", "))).toStdString());
    }
    return out;
}

class SubjectPickerTest : public ::testing::Test {
protected:
    SubjectPickerTest()
    {
        window.resize(1280, 800);
        window.show();
    }

    // The last test opens two pickers in one window, and the first route may still be a child when
    // the second is up, so closed ones are skipped.
    DialogRoute *route() const
    {
        for (DialogRoute *open : window.findChildren<DialogRoute *>())
            if (!open->isClosed())
                return open;
        return nullptr;
    }

    // Reads the groups afresh at each call, in display order, so the length of the result also
    // tells how many groups there are.
    std::vector<bool> openStates(const SubjectPickerDialog &dialog) const
    {
        std::vector<bool> states;
        for (CollapsibleGroup *group : dialog.groups())
            states.push_back(group->isOpen());
        return states;
    }

    QWidget window;
};

} // namespace

TEST_F(SubjectPickerTest, SearchesLabelsAndGroupsThemInTheirOrder)
{
    const FactCatalog catalog = test::conditionalCatalog();
    // An empty search lists everything. "  MANA " shows that outer spaces and case are ignored and
    // that groups without a hit disappear. "sun" matches no label, which gives an empty list
    // instead of empty groups.
    const struct {
        const char *search;
        std::vector<std::string> listing;
    } cases[] = {
        {"",
         {"Items: Manta Style, Tango, Blink Dagger, Free slots", "Hero: Health, Mana, stunned",
          "Player: Unspent gold", "Map: day / night, Game clock", "Other: GPM, Courier mana"}},
        {"  MANA ", {"Hero: Mana", "Other: Courier mana"}},
        // The daytime fact is found by its picker label, not by the catalog's own.
        {"day", {"Map: day / night"}},
        {"sun", {}},
        {"dagger", {"Items: Blink Dagger"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(pickerListing(SubjectPickerDialog::_group(catalog, QString::fromUtf8(c.search))), c.listing);
    }
    EXPECT_EQ(SubjectPickerDialog::_titleCase("player"), "Player");
    // A category the picker has no group for, or an empty one, falls under "Other", which is why
    // GPM and Courier mana are listed there.
    EXPECT_EQ(SubjectPickerDialog::_titleCase("economy"), "Other");
    EXPECT_EQ(SubjectPickerDialog::_titleCase(""), "Other");
    EXPECT_EQ(SubjectPickerDialog::_titleCase("Items"), "Items");
}

TEST_F(SubjectPickerTest, GroupsOpenWhileSearchingAndCollapseWhenTheSearchEmpties)
{
    SubjectPickerDialog dialog(test::conditionalCatalog(), 1280);
    // With no search the five groups start closed, and the no-match text does not exist at all, as
    // opposed to being hidden.
    EXPECT_EQ(openStates(dialog), std::vector<bool>(5, false));
    EXPECT_EQ(dialog.noMatches(), nullptr);

    dialog.searchField()->lineEdit()->setText("mana");
    test::drainEvents();
    ASSERT_EQ(dialog.groups().size(), 2);
    EXPECT_EQ(openStates(dialog), std::vector<bool>({true, true}));
    EXPECT_TRUE(dialog.groups()[0]->options()->isVisibleTo(&dialog));

    // A group the user closes stays closed while the search stays non-empty.
    dialog.groups()[0]->header()->activate();
    // "ana" still matches Mana and Courier mana, but not Manta Style, so Hero stays at index 0.
    // The text has to change for the dialog to regroup, and the closed state has to survive that.
    dialog.searchField()->lineEdit()->setText("ana");
    test::drainEvents();
    EXPECT_EQ(dialog.groups()[0]->title(), "Hero");
    EXPECT_FALSE(dialog.groups()[0]->isOpen());

    // Emptying the search ends that memory: the groups are back to five, closed, including Other,
    // which was open a moment ago.
    dialog.searchField()->lineEdit()->setText("");
    test::drainEvents();
    EXPECT_EQ(openStates(dialog), std::vector<bool>(5, false));

    dialog.searchField()->lineEdit()->setText("zzz");
    test::drainEvents();
    EXPECT_TRUE(dialog.groups().isEmpty());
    ASSERT_NE(dialog.noMatches(), nullptr);
    EXPECT_EQ(dialog.noMatches()->text(), "No matches. Try another name.");
}

TEST_F(SubjectPickerTest, TappingASubjectClosesWithAFreshConditionAndCancelWithNone)
{
    EXPECT_EQ(SubjectPickerDialog::contentWidthFor(1280), 440);
    // 320 is a lower bound that wins even when the window is narrower, here 300.
    EXPECT_EQ(SubjectPickerDialog::contentWidthFor(300), 320);

    QFuture<std::optional<DraftCondition>> picked = showSubjectPicker(&window, test::conditionalCatalog());
    test::drainEvents();
    auto *dialog = route()->findChild<SubjectPickerDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText()->text(), "Pick a subject");
    // Narrows the list to one group with one subject, so taking the first option is unambiguous.
    dialog->searchField()->lineEdit()->setText("tango");
    test::drainEvents();
    auto *option = dialog->groups().first()->findChild<SubjectOptionRow *>();
    ASSERT_NE(option, nullptr);
    option->activate();
    ASSERT_TRUE(test::waitUntil([&] { return picked.isFinished(); }));
    ASSERT_TRUE(picked.result().has_value());
    // The condition carries the chosen item's key and otherwise starts at its defaults: first
    // phrase, no value typed.
    const DraftCondition tango = *picked.result();
    EXPECT_EQ(tango.kind, DraftConditionKind::item);
    ASSERT_TRUE(tango.item.has_value());
    EXPECT_EQ(tango.item->key, "tango");
    EXPECT_EQ(tango.phraseIndex, 0);
    EXPECT_TRUE(tango.valueText.isEmpty());

    QFuture<std::optional<DraftCondition>> cancelled = showSubjectPicker(&window, test::conditionalCatalog());
    test::drainEvents();
    route()->findChild<CustomButton *>("subject-cancel")->activate();
    ASSERT_TRUE(test::waitUntil([&] { return cancelled.isFinished(); }));
    // Cancelling completes the future with no value, so a caller waiting on it is released.
    EXPECT_EQ(cancelled.result(), std::nullopt);
}
