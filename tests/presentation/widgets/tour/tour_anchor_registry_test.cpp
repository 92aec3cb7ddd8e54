/*
 * Pins down which widget a tour key resolves to as widgets are attached, shown, hidden, moved to
 * another key and destroyed. Attaching alone does not make a widget the holder: it must be visible
 * already or be shown later, and the latest one shown wins. Hiding changes nothing, while
 * destruction or detaching gives the key up. The widgets are real, because the registry learns of
 * these changes from Qt's own events and signals.
 */
#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_stops.h"

#include <QStackedWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrevan;

namespace {

const TourAnchorKey &metaPicks()
{
    return GoalsTour::metaPicks();
}

} // namespace

TEST(TourAnchorRegistryTest, AnElementHoldsItsKeyFromItsFirstShowUntilItIsDestroyed)
{
    TourAnchorRegistry registry;
    QWidget page;
    auto *section = new QWidget(&page);
    registry.attach(section, metaPicks());
    EXPECT_EQ(registry.element(metaPicks()), nullptr) << "not shown yet";

    page.show(); // the section is shown with its page
    EXPECT_EQ(registry.element(metaPicks()), section);
    EXPECT_EQ(registry.element(GoalsTour::areasToFocus()), nullptr);

    page.hide();
    EXPECT_EQ(registry.element(metaPicks()), section) << "hiding keeps the key; the overlay checks visibility";

    // Deleting the child also takes it out of the page's child list, so the page does not delete
    // it a second time.
    delete section;
    EXPECT_EQ(registry.element(metaPicks()), nullptr);
}

TEST(TourAnchorRegistryTest, AnElementVisibleWhenAttachedHoldsAtOnce)
{
    TourAnchorRegistry registry;
    QWidget button;
    button.show();
    registry.attach(&button, GoalsTour::launchGameButton());
    EXPECT_EQ(registry.element(GoalsTour::launchGameButton()), &button);
}

// The wide and the narrow layout each carry the key; the one shown last holds it.
TEST(TourAnchorRegistryTest, TheElementShownLastHoldsTheKey)
{
    TourAnchorRegistry registry;
    // A stacked widget shows just its current page, at first the one added first. Each
    // setCurrentWidget therefore hides one layout and shows the other, and that show is what moves
    // the key.
    QStackedWidget layouts;
    auto *wide = new QWidget;
    auto *narrow = new QWidget;
    layouts.addWidget(wide);
    layouts.addWidget(narrow);
    registry.attach(wide, metaPicks());
    registry.attach(narrow, metaPicks());

    layouts.show();
    EXPECT_EQ(registry.element(metaPicks()), wide);
    layouts.setCurrentWidget(narrow);
    EXPECT_EQ(registry.element(metaPicks()), narrow);
    layouts.setCurrentWidget(wide);
    EXPECT_EQ(registry.element(metaPicks()), wide);
}

TEST(TourAnchorRegistryTest, WhenTheHolderGoesTheElementShownBeforeItTakesOver)
{
    TourAnchorRegistry registry;
    QWidget first;
    // Held by pointer so that it can be destroyed in mid-test while the first widget and the
    // registry live on.
    auto second = std::make_unique<QWidget>();
    registry.attach(&first, metaPicks());
    registry.attach(second.get(), metaPicks());
    first.show();
    second->show();
    ASSERT_EQ(registry.element(metaPicks()), second.get());

    second.reset();
    // The first widget gets no new show here, so the registry must have remembered it as an
    // earlier holder.
    EXPECT_EQ(registry.element(metaPicks()), &first);
}

TEST(TourAnchorRegistryTest, DetachingOrMovingAnElementDropsItFromItsKey)
{
    TourAnchorRegistry registry;
    QWidget row;
    row.show();
    registry.attach(&row, SettingsTour::voiceChange());
    // Attaching again under another key moves the widget. It is visible at this point, so it holds
    // the new key at once and the old key resolves to nothing.
    registry.attach(&row, SettingsTour::voiceFeedback());
    EXPECT_EQ(registry.element(SettingsTour::voiceChange()), nullptr);
    EXPECT_EQ(registry.element(SettingsTour::voiceFeedback()), &row);

    registry.detach(&row);
    EXPECT_EQ(registry.element(SettingsTour::voiceFeedback()), nullptr);
    // A fresh show would win the key back if the registry were still watching the widget.
    row.hide();
    row.show();
    EXPECT_EQ(registry.element(SettingsTour::voiceFeedback()), nullptr) << "no longer watched";

    // Null is accepted by both calls and must simply not crash.
    registry.attach(nullptr, SettingsTour::voiceChange());
    registry.detach(nullptr);
}

TEST(TourAnchorRegistryTest, ElementsOutliveTheRegistryUnharmed)
{
    auto widget = std::make_unique<QWidget>();
    {
        // The inner scope destroys the registry before the widget, the reverse of the order in the
        // other tests.
        TourAnchorRegistry registry;
        registry.attach(widget.get(), PpTour::avatar());
    }
    // The gone registry's filter and connections went with it: a new registry sees the first
    // show and the destruction.
    TourAnchorRegistry next;
    next.attach(widget.get(), PpTour::avatar());
    widget->show();
    EXPECT_EQ(next.element(PpTour::avatar()), widget.get());
    widget.reset();
    EXPECT_EQ(next.element(PpTour::avatar()), nullptr);
}
