/*
 * Tests a panel widget on two levels. CustomContainer::resolve is called directly to check how
 * options and theme combine into fill, gradient, blur, shadow and geometry, with no widget
 * involved. The other tests wrap a ContainerBox or a StyledText in a panel, give it a size, show
 * it, and then read the content's geometry, the border child, the delivered clicks or the blurred
 * backdrop. Sizing and showing come first because those reads depend on a finished layout.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/bundled_fonts.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/styled_text.h"

#include "wait.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Content with a fixed natural size that records clicks.
class ContainerBox final : public QWidget {
public:
    explicit ContainerBox(QSize hint, QSizePolicy::Policy horizontal = QSizePolicy::Preferred) : m_hint(hint)
    {
        setSizePolicy(horizontal, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return m_hint; }
    int clicks = 0;

protected:
    // Does not call the base class, so the event stays accepted and is not passed on to the parent
    // panel.
    void mousePressEvent(QMouseEvent *) override { ++clicks; }

private:
    QSize m_hint;
};

const CustomContainerTheme &theme()
{
    return AppTheme::darkTheme()->customContainer();
}

} // namespace

TEST(CustomContainer, OptionsResolveToTheLayersAgainstTheTheme)
{
    const CustomContainerTheme &t = theme();
    // std::nullopt stands for a layer that must be absent, which is different from a layer with a
    // transparent colour.
    struct Case {
        const char *name;
        CustomContainerOptions options;
        std::optional<QRgb> fill;
        std::optional<LinearGradientSpec> gradient;
        double glassBlur;
        bool innerShadow;
    };
    const Case cases[] = {
        {"defaults", {}, t.backgroundColor, std::nullopt, 0, false},
        {"own colour", {.backgroundColor = 0xFF112233}, 0xFF112233, std::nullopt, 0, false},
        {"gradient over the fill", {.showGradient = true}, t.backgroundColor, t.gradient, 0, false},
        // A transparent panel still draws the gradient, over nothing.
        {"transparent with gradient",
         {.isTransparent = true, .showGradient = true},
         std::nullopt,
         t.gradient,
         0,
         false},
        // Glass ignores the fill colour and the theme gradient.
        {"glass",
         {.backgroundColor = 0xFF112233, .showGradient = true, .isGlass = true},
         std::nullopt,
         AppColors::glassDefaultGradient(),
         t.glassBlurSigma,
         false},
        {"inner shadow", {.hasInnerShadow = true}, t.backgroundColor, std::nullopt, 0, true},
    };
    for (const Case &c : cases) {
        const ContainerLayers l = CustomContainer::resolve(c.options, t);
        EXPECT_EQ(l.fill, c.fill) << c.name;
        EXPECT_EQ(l.gradient, c.gradient) << c.name;
        EXPECT_EQ(l.glassBlurSigma, c.glassBlur) << c.name;
        EXPECT_EQ(l.innerShadows.isEmpty(), !c.innerShadow) << c.name;
        // No case above sets a radius or an alignment, so the theme's values must come through
        // unchanged.
        EXPECT_EQ(l.radius, t.borderRadius) << c.name;
        EXPECT_EQ(l.alignment, t.alignment) << c.name;
    }
    const ContainerLayers own = CustomContainer::resolve(
        {.alignment = QPointF(1, 1), .paddingVertical = 4, .paddingHorizontal = 6, .borderRadius = 9}, t);
    EXPECT_EQ(own.radius, 9);
    EXPECT_EQ(own.alignment, QPointF(1, 1));
    EXPECT_EQ(own.paddingVertical, 4);
    EXPECT_EQ(own.paddingHorizontal, 6);
}

TEST(CustomContainer, WithoutAFixedSizeItIsAsLargeAsItsPaddedContent)
{
    // Padding counts on both sides: 100 + 2 × 20 = 140 wide and 40 + 2 × 10 = 60 high.
    CustomContainer panel(new ContainerBox({100, 40}), {.paddingVertical = 10, .paddingHorizontal = 20});
    EXPECT_EQ(panel.sizeHint(), QSize(140, 60));
    panel.resize(panel.sizeHint());
    panel.show();
    EXPECT_EQ(panel.content()->geometry(), QRect(20, 10, 100, 40));
}

TEST(CustomContainer, AFixedSizeFillsTheBoxAndAlignsTheContent)
{
    struct Case {
        QPointF alignment;
        QPoint contentTopLeft;
    };
    // 300 × 200 with padding 24: the content (100 × 40) moves inside 252 × 152.
    const Case cases[] = {
        {{-1, 0}, {24, 80}},  // the theme's centre-left
        {{0, 0}, {100, 80}},  // centred
        {{1, 1}, {176, 136}}, // bottom-right
        {{-1, -1}, {24, 24}}, // top-left
    };
    for (const Case &c : cases) {
        CustomContainer panel(new ContainerBox({100, 40}),
                              {.width = 300.0, .height = 200.0, .alignment = c.alignment});
        EXPECT_EQ(panel.sizeHint(), QSize(300, 200));
        panel.resize(panel.sizeHint());
        panel.show();
        EXPECT_EQ(panel.content()->geometry(), QRect(c.contentTopLeft, QSize(100, 40)))
            << c.alignment.x() << "," << c.alignment.y();
    }
    // Content that asks to expand takes the whole padded width.
    CustomContainer wide(new ContainerBox({100, 40}, QSizePolicy::Expanding), {.width = 300.0, .height = 200.0});
    wide.resize(300, 200);
    wide.show();
    EXPECT_EQ(wide.content()->width(), 252);
}

TEST(CustomContainer, TextContentKeepsItsNaturalWidthOnFractionalPadding)
{
    // Must run before the text is created, so that it is measured with the bundled fonts.
    registerBundledFonts();
    auto *text = new StyledText(QStringLiteral("A panel under the barrier"), AppTextStyles::title());
    // The padded width is 400 - 2 × 21.33 = 357.34, so the content's edges fall between pixels. If
    // rounding made the text even one pixel narrower than its natural width, the last word would
    // wrap.
    CustomContainer panel(text, {.width = 400.0, .height = 200.0, .paddingHorizontal = 21.33});
    panel.resize(400, 200);
    panel.show();
    EXPECT_EQ(text->lineCountFor(text->width()), 1) << text->width() << " vs " << text->sizeHint().width();
}

TEST(CustomContainer, TheBorderLiesAboveTheContentButLetsClicksThrough)
{
    auto *content = new ContainerBox({100, 40});
    CustomContainer panel(content, {.width = 200.0, .height = 100.0, .borderColor = 0x29FFFFFF});
    panel.resize(200, 100);
    panel.show();
    QWidget *border = panel.findChild<QWidget *>(QStringLiteral("custom-container-border"));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->geometry(), panel.rect());
    // Qt keeps sibling widgets in stacking order, so a later index means drawn on top.
    EXPECT_GT(panel.children().indexOf(border), panel.children().indexOf(content)); // stacked above

    const QPoint middle = content->geometry().center();
    EXPECT_EQ(panel.childAt(middle), content);
    // The click goes to the window and not to the content, so that Qt's own hit test has to pass
    // through the border. Sending it to the content directly would prove nothing.
    QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(content->clicks, 1);

    // No border colour, no border layer.
    CustomContainer plain(new ContainerBox({10, 10}));
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("custom-container-border")), nullptr);
}

TEST(CustomContainer, GlassBlursWhatLiesBehindOnceAndKeepsIt)
{
    QWidget page;
    page.resize(400, 300);
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, Qt::red);
    page.setPalette(pal);
    auto *glass =
        new CustomContainer(new ContainerBox({10, 10}), {.width = 200.0, .height = 100.0, .isGlass = true}, &page);
    glass->move(100, 100);
    page.show();
    // The backdrop is not there as soon as the page is shown, so the test has to wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return glass->hasBackdrop(); }));

    const QImage shot = glass->grab().toImage();
    const QColor centre = shot.pixelColor(shot.rect().center());
    // The bounds are loose because the glass gradient tints the page's pure red (255, 0, 0).
    EXPECT_GT(centre.red(), 150); // the red page shows through, blurred
    EXPECT_LT(centre.green(), 120);

    glass->move(120, 100); // a move takes a new picture of what is behind
    // Checked before events run again: the old picture must be dropped by the move itself.
    EXPECT_FALSE(glass->hasBackdrop());
    EXPECT_TRUE(test::waitUntil([&] { return glass->hasBackdrop(); }));
}
