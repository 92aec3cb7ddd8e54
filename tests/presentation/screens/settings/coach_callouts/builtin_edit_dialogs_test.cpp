/*
 * Opens the dialogs of `BuiltinEditDialogWidgets` over a shown window, works their buttons and
 * fields, and checks the value that comes back through each future. The tests open a dialog, drain
 * events so its widgets can be found through `route()`, act on them, then pass the future to
 * `answer()`, which waits for it. One shared rule supplies the title, the default words and the
 * default threshold. An empty optional means the user gave no usable answer.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_edit_dialogs.h"

#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include "wait.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class BuiltinEditDialogsTest : public ::testing::Test {
protected:
    BuiltinEditDialogsTest()
    {
        window.resize(1000, 800);
        window.show();
        rule.id = QStringLiteral("gold_bank");
        rule.text = QStringLiteral("Spend your gold");
        rule.trigger.type = QStringLiteral("condition");
        rule.trigger.value = 3000;
    }

    DialogRoute *route() const
    {
        // A test may open several dialogs on the same window, so a closed route that is still a
        // child has to be skipped. With no open route the result is null, which `button()` doesn't
        // check, so call it only while a dialog is up.
        for (DialogRoute *open : window.findChildren<DialogRoute *>())
            if (!open->isClosed())
                return open;
        return nullptr;
    }

    CustomButton *button(const QString &name) const { return route()->findChild<CustomButton *>(name); }

    template <class T>
    std::optional<T> answer(QFuture<std::optional<T>> future) const
    {
        // The wait is an EXPECT because a function that returns a value can't use ASSERT. The next
        // line therefore checks again: `result()` on an unfinished future would block the test
        // run.
        EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
        return future.isFinished() ? future.result() : std::nullopt;
    }

    QWidget window;
    CatalogRule rule;
    // The callback reports success at once, so no test waits on a real preview or action. Declared
    // after `window`, this member is destroyed before it.
    BuiltinEditDialogWidgets dialogs{&window, [](const QString &, std::function<void(bool)> done) { done(true); }};
};

} // namespace

TEST_F(BuiltinEditDialogsTest, TheRewordDialogKeepsTheUserUntilTheWordsCanBeSpoken)
{
    // The second argument is the current wording, which fills the field and the preview. The
    // catalog wording stays in `rule.text` and comes back only through the default button.
    QFuture<std::optional<QString>> words = dialogs.reword(rule, QStringLiteral("Spend it"));
    test::drainEvents();
    auto *dialog = route()->findChild<RewordDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText()->text(), "Reword \u201CGold bank\u201D");
    EXPECT_EQ(dialog->field()->text(), "Spend it");
    EXPECT_EQ(dialog->field()->options().maxLength, 120);
    EXPECT_EQ(dialog->previewButton()->text(), "Spend it");

    dialog->field()->textEdit()->setPlainText(QStringLiteral("Buy 2 wards"));
    EXPECT_EQ(dialog->previewButton()->text(), "Buy 2 wards") << "the preview follows the field";
    // The digit in "Buy 2 wards" makes the save fail: the future stays unfinished, the message
    // appears and the field shakes once. The same dialog is then used for the corrected text.
    button("callout-reword-save")->activate();
    test::drainEvents();
    EXPECT_FALSE(words.isFinished());
    EXPECT_EQ(dialog->field()->messageText()->text(),
              "Numbers can't be read aloud clearly. Spell them out, for example 'three'.");
    EXPECT_EQ(dialog->field()->shakeCount(), 1);

    dialog->field()->textEdit()->setPlainText(QStringLiteral("  Buy two wards  "));
    button("callout-reword-save")->activate();
    EXPECT_EQ(answer(words), "Buy two wards");

    // Each button ends its dialog, so every pass opens a new one. The default button yields the
    // rule's own "Spend your gold", not the "Spend it" passed in, and cancel yields nothing.
    for (const auto &[name, expected] : {std::pair{"callout-reword-default", std::optional<QString>("Spend your gold")},
                                         std::pair{"callout-dialog-cancel", std::optional<QString>()}}) {
        QFuture<std::optional<QString>> again = dialogs.reword(rule, QStringLiteral("Spend it"));
        test::drainEvents();
        button(name)->activate();
        EXPECT_EQ(answer(again), expected) << name;
    }
}

TEST_F(BuiltinEditDialogsTest, TheThresholdDialogGivesAnIntegerOrNothing)
{
    struct Case {
        const char *typed;
        std::optional<int> value;
    };
    // Spaces around a number are ignored and a negative number is accepted. Text that isn't a
    // number still closes the dialog, with an empty answer.
    for (const Case &c : {Case{"4500", 4500}, Case{" 12 ", 12}, Case{"abc", std::nullopt}, Case{"", std::nullopt},
                          Case{"-5", -5}}) {
        SCOPED_TRACE(c.typed);
        QFuture<std::optional<int>> value = dialogs.askThreshold(rule, 3500);
        test::drainEvents();
        auto *field = route()->findChild<SettingsField *>("callout-threshold-field");
        EXPECT_EQ(field->text(), "3500");
        EXPECT_EQ(field->labelText()->text(), "THRESHOLD");
        // The message quotes the catalog value from `rule.trigger.value`, while the field starts
        // at the 3500 passed in.
        EXPECT_EQ(field->messageText()->text(), "Default 3000");
        field->lineEdit()->setText(QString::fromLatin1(c.typed));
        button("callout-threshold-apply")->activate();
        EXPECT_EQ(answer(value), c.value);
    }
    QFuture<std::optional<int>> cancelled = dialogs.askThreshold(rule, 3500);
    test::drainEvents();
    QTest::keyClick(route(), Qt::Key_Escape);
    EXPECT_EQ(answer(cancelled), std::nullopt);
}

TEST_F(BuiltinEditDialogsTest, TheScopeDialogAsksForTheSelectedRoleOrEveryRole)
{
    struct Case {
        const char *button;
        std::optional<CalloutScope> scope;
    };
    // Cancel must stay distinct from both scopes, so it comes back as an empty optional.
    for (const Case &c : {Case{"callout-scope-this", CalloutScope::ThisRole},
                          Case{"callout-scope-all", CalloutScope::AllRoles},
                          Case{"callout-dialog-cancel", std::nullopt}}) {
        SCOPED_TRACE(c.button);
        QFuture<std::optional<CalloutScope>> scope =
            dialogs.chooseScope(QStringLiteral("Mute"), QStringLiteral("Power rune reminder"), QStringLiteral("Carry"));
        test::drainEvents();
        auto *dialog = route()->findChild<SettingsDialog *>("callout-scope-dialog");
        EXPECT_EQ(dialog->titleText()->text(), "Mute for which roles?");
        EXPECT_EQ(dialog->bodyText()->text(), "\u201CPower rune reminder\u201D plays for every role. Apply this to "
                                              "Carry only, or to all roles?");
        EXPECT_EQ(button("callout-scope-this")->text(), "Carry only");
        EXPECT_EQ(button("callout-scope-all")->text(), "All roles");
        button(c.button)->activate();
        EXPECT_EQ(answer(scope), c.scope);
    }
}
