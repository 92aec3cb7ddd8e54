// The kit below the zoom layer: a change of the zoom step re-lays out every kit widget at the
// new zoom, with nothing rebuilt by the caller.
#include "core/theme/ui_scale.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/root/app_scale_shell.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_slider.h"
#include "presentation/widgets/custom/animated_border.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_badge.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_circular_meter.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/custom_profile_image.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QLayout>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

using namespace kestrevan;

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One kit widget and one length of it. `design` is the length at zoom 1 when the kit fixes it;
// lengths that hold text (whose advance is not exactly linear) have none and are compared by ratio.
struct Row {
    const char *name;
    std::function<QWidget *()> make;
    std::function<double(QWidget *)> measure;
    double design;
};

template <typename W> std::function<double(QWidget *)> by(std::function<double(const W &)> f)
{
    return [f](QWidget *w) { return f(*static_cast<W *>(w)); };
}

QList<Row> kitRows()
{
    return {
        {"button height", [] { return new CustomButton({.text = QStringLiteral("Save"), .onPressed = [] {}}); },
         by<CustomButton>([](const CustomButton &b) { return b.sizeHint().height(); }), 44},
        {"button padding", [] { return new CustomButton({.text = QStringLiteral("Save"), .onPressed = [] {}}); },
         by<CustomButton>([](const CustomButton &b) { return b.look().padding.top(); }), 10},
        {"button width", [] { return new CustomButton({.text = QStringLiteral("Save"), .onPressed = [] {}}); },
         by<CustomButton>([](const CustomButton &b) { return b.sizeHint().width(); }), kNone},
        {"button with its own height and radius",
         [] {
             return new CustomButton(
                 {.text = QStringLiteral("Go"), .onPressed = [] {}, .height = 50, .borderRadius = 6});
         },
         by<CustomButton>([](const CustomButton &b) { return b.sizeHint().height() + *b.look().cornerRadius; }),
         56},
        {"card padding", [] { return new CustomContainer(new QWidget); },
         by<CustomContainer>([](const CustomContainer &c) { return c.layers().paddingHorizontal; }), 24},
        {"card fixed width", [] { return new CustomContainer(new QWidget, {.width = 300}); },
         by<CustomContainer>([](const CustomContainer &c) { return c.minimumWidth(); }), 300},
        {"badge",
         [] {
             return new CustomBadge({.text = QStringLiteral("NEW"), .paddingVertical = 2, .paddingHorizontal = 6});
         },
         by<CustomBadge>([](const CustomBadge &b) { return b.labelRect().left(); }), 7},
        {"hotkey chip", [] { return new HotkeyChipWidget({QStringLiteral("Ctrl"), QStringLiteral("1")}); },
         by<HotkeyChipWidget>([](const HotkeyChipWidget &h) { return h.sizeHint().height(); }), kNone},
        {"score ring", [] { return new CustomCircularMeter(5, 120, 0xFF44D37A, 16); },
         by<CustomCircularMeter>([](const CustomCircularMeter &m) { return m.sizeHint().width(); }), 120},
        {"avatar", [] { return new CustomProfileImage(QString(), 48, 48, true); },
         by<CustomProfileImage>([](const CustomProfileImage &p) { return p.sizeHint().height(); }), 48},
        {"turning border", [] { return new AnimatedBorder(200, 40, new QWidget); },
         by<AnimatedBorder>([](const AnimatedBorder &b) { return b.minimumWidth() + b.padding().left(); }), 202},
        {"dialog width", [] { return new CustomDialog({.title = QStringLiteral("Leave?")}); },
         by<CustomDialog>([](const CustomDialog &d) { return d.sizeHint().width(); }), 580},
        {"snack bar", [] { return appSnackBar({.label = QStringLiteral("View")}); },
         by<AppSnackBar>([](const AppSnackBar &s) { return s.sizeHint().height(); }), kNone},
        {"settings row padding", [] { return new SettingsRow({.title = QStringLiteral("Sound")}); },
         by<SettingsRow>([](const SettingsRow &r) { return r.layout()->contentsMargins().top(); }), 16},
        {"settings row height", [] { return new SettingsRow({.title = QStringLiteral("Sound")}); },
         by<SettingsRow>([](const SettingsRow &r) { return r.heightForWidth(600); }), kNone},
        {"settings group padding",
         [] { return new SettingsGroup(QStringLiteral("AUDIO"), {new SettingsRow({.title = QStringLiteral("A")})}); },
         by<SettingsGroup>([](const SettingsGroup &g) { return g.layout()->contentsMargins().left(); }), 24},
        {"settings link row", [] { return new SettingsLinkRow({.title = QStringLiteral("Privacy")}); },
         by<SettingsLinkRow>([](const SettingsLinkRow &r) { return r.sizeHint().width(); }), kNone},
        {"settings chip (toggle)", [] { return new SettingsChip({.label = QStringLiteral("Carry")}); },
         by<SettingsChip>([](const SettingsChip &c) { return c.sizeHint().height(); }), kNone},
        {"settings tag", [] { return new SettingsTag(QStringLiteral("BETA")); },
         by<SettingsTag>([](const SettingsTag &t) { return t.sizeHint().width(); }), kNone},
        {"settings input", [] { return new SettingsField({.label = QStringLiteral("NAME")}); },
         by<SettingsField>([](const SettingsField &f) { return f.sizeHint().height(); }), kNone},
        {"settings slider track", [] { return new ThemedSlider; },
         by<ThemedSlider>([](const ThemedSlider &s) { return s.sizeHint().height(); }), 28},
    };
}

// The kit under the zoom layer in a 1440 × 900 window, where the zoom a of a step is its value × 0.9.
class KitZoomTest : public test::MotionTest {
protected:
    KitZoomTest()
    {
        page = new QWidget;
        column = new QVBoxLayout(page);
        shell = std::make_unique<AppScaleShell>(controller, page);
        shell->resize(1440, 900);
        shell->show();
    }

    void choose(double step)
    {
        controller.choose(step);
        test::drainEvents();
    }

    UiScaleController controller;
    QWidget *page;
    QVBoxLayout *column;
    std::unique_ptr<AppScaleShell> shell;
};

} // namespace

TEST_F(KitZoomTest, EveryKitWidgetTakesTheNewZoomWhenTheStepChanges)
{
    const QList<Row> rows = kitRows();
    QList<QWidget *> widgets;
    choose(1.0);
    for (const Row &row : rows) {
        QWidget *w = row.make();
        column->addWidget(w, 0, Qt::AlignLeft);
        widgets.append(w);
    }
    test::drainEvents();

    QList<double> normal;
    for (qsizetype i = 0; i < rows.size(); ++i)
        normal.append(rows[i].measure(widgets[i]));

    for (const double step : {1.5, 0.9, 1.0}) {
        choose(step);
        const double a = step * 0.9;
        ASSERT_DOUBLE_EQ(UiScale::instance().zoom(), a);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows[i];
            SCOPED_TRACE(testing::Message() << row.name << " at step " << step);
            const double length = row.measure(widgets[i]);
            if (!std::isnan(row.design)) {
                EXPECT_NEAR(length, row.design * a, 1.0);
            } else {
                // From the Normal step (a = 0.9) by the ratio of the zooms.
                const double expected = normal[i] * a / 0.9;
                // Each whole-pixel piece of a length rounds on its own.
                EXPECT_NEAR(length, expected, std::max(3.0, 0.04 * expected));
            }
        }
    }
}

TEST_F(KitZoomTest, TheLayoutBelowTheLayerPlacesTheZoomedSizes)
{
    choose(1.0);
    auto *button = new CustomButton({.text = QStringLiteral("Save"), .onPressed = [] {}});
    auto *row = new SettingsRow({.title = QStringLiteral("Sound"), .subtitle = QStringLiteral("Volume")});
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addWidget(row, 0, Qt::AlignTop);
    column->addStretch();
    test::drainEvents();
    const int rowHeight = row->height();
    EXPECT_EQ(button->height(), qRound(44 * 0.9));

    choose(1.5);
    EXPECT_EQ(button->height(), qRound(44 * 1.35));
    EXPECT_NEAR(row->height(), rowHeight * 1.5, 3);
    EXPECT_EQ(row->geometry().top(), button->geometry().bottom() + 1 + column->spacing());
}

TEST(StyledTextStyleTest, AFollowedStyleKeepsUpWithTheUnitsUntilAFixedStyleReplacesIt)
{
    UiScale &scale = UiScale::instance();
    const QSizeF layout = scale.layoutSize();
    StyledText text(QStringLiteral("Hello"));
    text.followStyle([] {
        TextStyle s;
        s.size = zoomed(10);
        return s;
    });
    scale.apply(layout, 1.5);
    EXPECT_DOUBLE_EQ(text.style().size.value_or(0), 15);

    TextStyle fixed;
    fixed.size = 12;
    text.setStyle(fixed);
    scale.apply(layout, 2);
    EXPECT_DOUBLE_EQ(text.style().size.value_or(0), 12);

    // Following again listens once, not twice.
    int asked = 0;
    text.followStyle([&asked] {
        ++asked;
        return TextStyle{};
    });
    asked = 0;
    scale.apply(layout, 1);
    EXPECT_EQ(asked, 1);
}
