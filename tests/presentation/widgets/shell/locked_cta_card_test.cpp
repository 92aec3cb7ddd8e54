/*
 * Exercises the locked call-to-action card through a fixture that records its callbacks, counting
 * refreshes and listing the launched roles. A test builds an options value, shows the card at a
 * fixed width, clicks pills and role chips with simulated mouse events, then reads the outcome
 * back from the card's texts, pills and refresh action. Time comes from a manual clock, so the
 * refresh countdown moves only when a test advances it. Pills and chips are looked up again for
 * every click, because a change of state can rebuild the card's content.
 */
#include "presentation/widgets/shell/locked_cta_card.h"

#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/shell/refresh_profile_action.h"

#include "manual_clock.h"
#include "wait.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

const QString kSupported = "Supported: All Pick · Ranked All Pick · Turbo";
const QString kPublicHint = "Made your Dota profile public? Refresh to check again.";
const QString kMatchHint = "Played an eligible match? Refresh to check again.";

class LockedCtaCardTest : public ::testing::Test {
protected:
    // Without the launch flag the launch callback stays empty, and that emptiness is what the card
    // reacts to: for status 16 it then shows neither a role picker nor a launch pill.
    LockedCtaCardOptions options(int status, bool withLaunch)
    {
        LockedCtaCardOptions o;
        o.status = status;
        o.onRefresh = [this] { ++refreshes; };
        if (withLaunch)
            o.onLaunchCoachedSession = [this](const QString &role) { launches.append(role); };
        return o;
    }

    // Replaces the card of an earlier call, so pointers taken from that one are no longer valid.
    // The height is derived from the width before showing, which gives the click positions a real
    // layout to land on.
    LockedCtaCard *show(LockedCtaCardOptions o)
    {
        card = std::make_unique<LockedCtaCard>(std::move(o));
        card->resize(640, card->heightForWidth(640));
        card->show();
        test::drainEvents();
        return card.get();
    }

    // Marking the primary pill inside the text lets one list comparison check wording, order and
    // emphasis together.
    static QStringList labels(const LockedCtaCard &c)
    {
        QStringList out;
        for (const LockedPill *pill : c.pills())
            out.append(pill->label() + (pill->isPrimary() ? " (primary)" : ""));
        return out;
    }

    static void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test::drainEvents();
    }

    // Gives null when no pill carries the label. The click helper dereferences its argument, so
    // only labels currently on the card may be passed on to it.
    LockedPill *pill(const QString &label) const
    {
        for (LockedPill *p : card->pills())
            if (p->label() == label)
                return p;
        return nullptr;
    }

    // Declaration order matters here: members are destroyed in reverse, so the card goes first,
    // while the clock override and the clock behind it still exist.
    test::ManualClock clock;
    test::ScopedClockOverride useClock{clock};
    std::unique_ptr<LockedCtaCard> card;
    QStringList launches;
    int refreshes = 0;
};

TEST_F(LockedCtaCardTest, EachStatusShowsItsVariant)
{
    struct Row {
        const char *name;
        int status;
        bool withLaunch;
        QString title;
        bool picker;
        QStringList pills;
        bool refreshInRow;
        bool refreshPrimary;
        QString hint;
    };
    // Status 15 is the private profile and ignores the launch callback. Status 16, and another
    // value such as 3, gives the play prompt, where the callback adds the picker and the launch
    // pill. The refresh button is primary only while no launch pill holds that place.
    const Row rows[] = {
        {"private, with a launch callback", 15, true, "Unlock your post-game analysis", false,
         {"Open Steam Settings"}, true, true, kPublicHint},
        {"no eligible match, no launch callback", 16, false, "Play to unlock match analysis", false,
         {"View supported modes"}, false, true, kMatchHint},
        {"no eligible match, with a launch callback", 16, true, "Play to unlock match analysis", true,
         {"Launch Coached Session → (primary)", "View supported modes"}, false, false, kMatchHint},
        {"any other status reads as no eligible match", 3, true, "Play to unlock match analysis", true,
         {"Launch Coached Session → (primary)", "View supported modes"}, false, false, kMatchHint},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        show(options(row.status, row.withLaunch));
        const QStringList texts = card->texts();
        // An assertion rather than an expectation, because taking the first element of an empty
        // list is invalid.
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), row.title);
        EXPECT_EQ(texts.contains("What role will you play?"), row.picker);
        EXPECT_EQ(card->rolePicker() != nullptr, row.picker);
        EXPECT_FALSE(texts.contains(kSupported));
        EXPECT_EQ(labels(*card), row.pills);
        EXPECT_EQ(card->refreshInActionRow(), row.refreshInRow);
        EXPECT_EQ(card->refreshAction()->options().isPrimary, row.refreshPrimary);
        EXPECT_EQ(card->refreshAction()->helpText(), row.hint);
        EXPECT_TRUE(card->refreshAction()->isVisible());
    }
}

TEST_F(LockedCtaCardTest, LaunchPassesExactlyThePickedRoleEveryTime)
{
    show(options(16, true));
    // A role is selected before any click, so launching straight away would still have one to
    // pass.
    EXPECT_EQ(card->role(), "Carry");
    ASSERT_NE(card->rolePicker(), nullptr);
    EXPECT_EQ(RolePickerRow::roles(), QStringList({"Carry", "Mid", "Offlane", "Soft Support", "Hard Support"}));

    click(card->rolePicker()->chip("Soft Support"));
    EXPECT_EQ(card->role(), "Soft Support");
    EXPECT_EQ(card->rolePicker()->selected(), "Soft Support");

    click(pill("Launch Coached Session →"));
    // The second click shows that a launch neither clears nor resets the picked role.
    click(pill("Launch Coached Session →"));
    EXPECT_EQ(launches, QStringList({"Soft Support", "Soft Support"}));
    EXPECT_EQ(labels(*card), QStringList({"Launch Coached Session → (primary)", "View supported modes"}));
}

TEST_F(LockedCtaCardTest, TheModesToggleShowsTheModesButNeverForAPrivateProfile)
{
    show(options(16, true));
    click(pill("View supported modes"));
    EXPECT_TRUE(card->showModes());
    EXPECT_TRUE(card->texts().contains(kSupported));
    EXPECT_TRUE(card->texts().contains("Not supported: Captain's Mode, Random Draft, Ability Draft, event modes."));
    ASSERT_NE(pill("Hide supported modes"), nullptr);

    // The status changes while the card stays: the choices are kept, the private card hides the modes.
    click(card->rolePicker()->chip("Mid"));
    // The launch callback is still set here, so the picker disappears because of the status alone.
    // Going back to 16 must bring back both the opened modes and the role Mid without another
    // click.
    card->setOptions(options(15, true));
    EXPECT_FALSE(card->texts().contains(kSupported));
    EXPECT_EQ(card->rolePicker(), nullptr);
    card->setOptions(options(16, true));
    EXPECT_TRUE(card->texts().contains(kSupported));
    EXPECT_EQ(card->role(), "Mid");

    click(pill("Hide supported modes"));
    EXPECT_FALSE(card->texts().contains(kSupported));
}

TEST_F(LockedCtaCardTest, TheOpenSteamSettingsPillDoesNothingAndRefreshReachesTheScreen)
{
    show(options(15, false));
    click(pill("Open Steam Settings"));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(launches.isEmpty());
    click(card->refreshAction()->button());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(LockedCtaCardTest, TheRefreshCountdownSurvivesTheCardsRebuilds)
{
    LockedCtaCardOptions o = options(16, true);
    o.refreshAvailableAt = clock.wallNow().addSecs(20);
    show(o);
    RefreshProfileAction *action = card->refreshAction();
    // Kept for comparing identity: rebuilding the card must reuse the same action and the same
    // ticker, or the countdown would start over.
    const auto *ticker = action->ticker();
    ASSERT_NE(ticker, nullptr);
    clock.advance(5s);
    click(pill("View supported modes")); // a rebuild
    click(card->rolePicker()->chip("Offlane"));
    EXPECT_EQ(card->refreshAction(), action);
    EXPECT_EQ(action->ticker(), ticker);
    EXPECT_EQ(action->buttonText(), "Refresh in 15s");
    // 5 s plus 15 s reaches the 20 s deadline exactly, and at that moment refreshing is already
    // allowed.
    clock.advance(15s);
    EXPECT_TRUE(action->isRefreshEnabled());

    // The card received a copy of these options, so this changes only the checking flag and leaves
    // the expired deadline in place.
    o.isChecking = true;
    card->setOptions(o);
    EXPECT_EQ(action->buttonText(), "Checking…");
    EXPECT_EQ(action->helpText(), "Checking your profile…");
}

} // namespace
