#include "presentation/widgets/common/responsive_builder.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/common/responsive_wrapper.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class ResponsiveWidgetsTest : public ::testing::Test {
protected:
    void TearDown() override { responsive().init(QSizeF(1440, 900)); }
};

QWidget *labelled(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(text);
    return label;
}

} // namespace

TEST_F(ResponsiveWidgetsTest, TheWrapperPublishesItsClassAndSignalsOnlyClassChanges)
{
    auto *content = new QWidget;
    auto *deep = new QWidget(new QWidget(content));
    ResponsiveWrapper wrapper(content);
    EXPECT_EQ(ResponsiveWrapper::maybeBreakpointOf(deep), std::nullopt); // not laid out yet
    QSignalSpy changes(&wrapper, &ResponsiveWrapper::breakpointChanged);
    wrapper.resize(1300, 800);
    wrapper.show(); // the first layout

    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.last().at(0).value<ResponsiveBreakpoint>(), ResponsiveBreakpoint::Desktop);
    EXPECT_EQ(content->geometry(), wrapper.rect());

    wrapper.resize(1500, 800);
    EXPECT_EQ(changes.size(), 1); // same class: dependents are left alone
    EXPECT_EQ(responsive().screenWidth(), 1500);

    wrapper.resize(1650, 900);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(ResponsiveWrapper::maybeBreakpointOf(deep), ResponsiveBreakpoint::LargeDesktop);
    EXPECT_EQ(ResponsiveWrapper::nearest(deep), &wrapper);
    EXPECT_EQ(ResponsiveWrapper::nearest(&wrapper), nullptr);

    const ResponsiveContext context(deep);
    EXPECT_EQ(context.breakpoint(), ResponsiveBreakpoint::LargeDesktop);
    EXPECT_TRUE(context.isDesktop());
    EXPECT_TRUE(context.isLargeDesktop());
    EXPECT_FALSE(context.isTablet());

    // The wrapper's class wins over whatever another view last told ResponsiveUtil.
    responsive().init(QSizeF(300, 300));
    EXPECT_EQ(context.breakpoint(), ResponsiveBreakpoint::LargeDesktop);
}

TEST_F(ResponsiveWidgetsTest, WithoutAWrapperTheRememberedWidthDecides)
{
    QWidget loose;
    const ResponsiveContext context(&loose);
    EXPECT_EQ(context.breakpoint(), ResponsiveBreakpoint::Desktop); // 1440 before any layout

    // The profile's column arrangement: vertical on mobile and tablet, horizontal from desktop.
    const std::pair<double, Qt::Orientation> cases[] = {
        {500, Qt::Vertical}, {800, Qt::Vertical}, {1300, Qt::Horizontal}, {1700, Qt::Horizontal}, {4000, Qt::Horizontal},
    };
    for (const auto &[width, orientation] : cases) {
        responsive().init(QSizeF(width, 900));
        EXPECT_EQ(context.responsiveValue(Qt::Horizontal, std::optional(Qt::Vertical), std::optional(Qt::Vertical)),
                  orientation)
            << width;
    }
    responsive().init(QSizeF(500, 900));
    EXPECT_TRUE(context.isMobile());
    EXPECT_FALSE(context.isDesktop());
}

TEST_F(ResponsiveWidgetsTest, TheBuilderPicksAViewByWidthWithFallbacks)
{
    const auto desktop = [](QWidget *c) { return labelled("desktop", c); };
    const auto tablet = [](QWidget *c) { return labelled("tablet", c); };
    const auto mobile = [](QWidget *c) { return labelled("mobile", c); };
    struct Case {
        bool withTablet;
        bool withMobile;
        int width;
        const char *shown;
    };
    const Case cases[] = {
        {false, false, 500, "desktop"}, {false, false, 900, "desktop"}, {false, false, 1300, "desktop"},
        {false, true, 900, "desktop"},  {false, true, 500, "mobile"},   {true, false, 500, "tablet"},
        {true, true, 900, "tablet"},    {true, true, 599, "mobile"},    {true, true, 1200, "desktop"},
    };
    for (const Case &c : cases) {
        ResponsiveBuilder builder(desktop, c.withTablet ? ResponsiveBuilder::Builder(tablet) : nullptr,
                                  c.withMobile ? ResponsiveBuilder::Builder(mobile) : nullptr);
        builder.show();
        builder.resize(c.width, 700);
        ASSERT_TRUE(builder.currentView()) << c.width;
        EXPECT_EQ(builder.currentView()->objectName(), c.shown) << c.width;
        EXPECT_EQ(builder.currentView()->geometry(), builder.rect());
        EXPECT_EQ(responsive().screenWidth(), c.width);
    }
}

TEST_F(ResponsiveWidgetsTest, TheBuilderKeepsItsViewWhileTheChoiceStays)
{
    int builds = 0;
    ResponsiveBuilder builder([&](QWidget *c) {
        ++builds;
        return labelled("desktop", c);
    }, nullptr, [](QWidget *c) { return labelled("mobile", c); });
    builder.show();
    builder.resize(1300, 700);
    QPointer<QWidget> first = builder.currentView();
    builder.resize(1400, 700);
    EXPECT_EQ(builder.currentView(), first.data());
    EXPECT_EQ(builds, 1);

    builder.resize(400, 700);
    EXPECT_TRUE(first.isNull()); // the old view is gone with the choice
    EXPECT_EQ(builder.currentChoice(), ResponsiveBuilder::Choice::Mobile);
}
