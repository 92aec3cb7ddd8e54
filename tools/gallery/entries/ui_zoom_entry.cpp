// One page of the kit inside the zoom layer, at three zoom steps: every length, text and layout
// on it follows the step.
#include "../gallery_registry.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "page_surface.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/root/app_scale_shell.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_badge.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_circular_meter.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace kestrevan::gallery {
namespace {

// A horizontal run of widgets with a fixed gap, left aligned.
QWidget *run(const QList<QWidget *> &items, int gap)
{
    // The row starts without a parent; the layout it is added to gives it one, and the items
    // become its children in the same way.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Layout spacing is zero so that the style's default doesn't add to the gaps below. Those go
    // between items only: three items with a gap of 16 get two.
    layout->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            addZoomedSpacing(layout, gap);
        layout->addWidget(items[i], 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the items together at the left.
    layout->addStretch();
    return row;
}

// A card with a score ring, a title, a badge and a hotkey.
QWidget *matchCard()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new StyledText(QStringLiteral("Last match"));
    // Passes the address of `title`, whereas the badge below is given the result of calling
    // `chip()`.
    title->followStyle(&AppTextStyles::title);
    column->addWidget(title);
    addZoomedSpacing(column, 12);
    column->addWidget(run({new CustomCircularMeter(7.4, 96, palette::positive, 12),
                           new CustomBadge({.text = QStringLiteral("MVP"),
                                            .textStyle = AppTextStyles::chip(),
                                            .paddingVertical = 2,
                                            .paddingHorizontal = 8}),
                           new HotkeyChipWidget({QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("4")})},
                          16));
    return new CustomContainer(content, {.width = 520});
}

// A settings-style page that fits the largest step: a header, a group with chips and a link row,
// a card and the buttons.
class KitPage final : public PageSurface {
public:
    KitPage()
    {
        auto *column = new QVBoxLayout(this);
        // The margins and the gaps between sections go through the zoom helpers, while plain
        // layout spacing stays at zero. A length set directly on the layout would be a fixed
        // number of pixels.
        setZoomedMargins(column, QMargins(40, 32, 40, 32));
        column->setSpacing(0);
        column->addWidget(new SettingsHeader(QStringLiteral("SETTINGS"), QStringLiteral("Display"),
                                             QStringLiteral("Text size and zoom for every screen."),
                                             QStringLiteral("gallery.ui_zoom.header")));
        addZoomedSpacing(column, 24);

        // The chips are built first because the settings row takes them as its `below` widget.
        // `Normal` is passed as selected whatever zoom step the page is shown at.
        auto *chips = run({new SettingsChip({.label = QStringLiteral("Small")}),
                           new SettingsChip({.label = QStringLiteral("Normal"), .selected = true}),
                           new SettingsChip({.label = QStringLiteral("Largest")})},
                          8);
        column->addWidget(new SettingsGroup(
            QStringLiteral("DISPLAY"),
            {new SettingsRow({.title = QStringLiteral("Text size"),
                              .subtitle = QStringLiteral("Ctrl + and Ctrl − change it anywhere"),
                              .below = chips}),
             new SettingsLinkRow({.title = QStringLiteral("Privacy"),
                                  .subtitle = QStringLiteral("What the coach keeps"),
                                  .onTap = [] {}})}));
        addZoomedSpacing(column, 24);
        // Aligned left, the card keeps its own width; without the alignment the column would
        // stretch its cell across the page.
        column->addWidget(matchCard(), 0, Qt::AlignLeft);
        addZoomedSpacing(column, 24);
        column->addWidget(run({CustomButton::primary([] {}, {.text = QStringLiteral("SAVE")}),
                               CustomButton::outlined([] {}, {.text = QStringLiteral("CANCEL")})},
                              12));
        // Takes the leftover height, so the sections stay at the top with their gaps unchanged.
        column->addStretch();
    }
};

// One controller per step, for as long as the gallery runs.
UiScaleController &zoomAt(double step)
{
    static std::map<double, std::unique_ptr<UiScaleController>> controllers;
    // Indexing inserts a null pointer for a new step, so the check below is true on first use
    // only, and `load` runs once per step. Later calls return the same controller, and adding
    // other steps doesn't move it.
    auto &controller = controllers[step];
    if (!controller) {
        controller = std::make_unique<UiScaleController>();
        controller->load(step);
    }
    return *controller;
}

// Builds the entry without creating a widget or a controller: both wait until `create` runs, since
// registration happens during static initialisation, before `main` has made the QApplication. The
// lambda captures just the number; the two C strings are turned into text here. For `Small` and
// 0.9 the description ends in "at the Small zoom step (0.9)".
Entry zoomed(const char *name, const char *step, double value)
{
    return {QString::fromLatin1(name),
            QStringLiteral("A kit page inside the zoom layer at the %1 zoom step (%2)").arg(QLatin1String(step)).arg(value),
            {QSize(1440, 900)},
            [value] { return std::make_unique<AppScaleShell>(zoomAt(value), new KitPage); }};
}

// The number is both the zoom loaded and the key of the controller, so two entries with an equal
// value would share one controller.
const Registration kSmall(zoomed("ui_zoom_small", "Small", 0.9));
const Registration kNormal(zoomed("ui_zoom_normal", "Normal", 1.0));
const Registration kLargest(zoomed("ui_zoom_largest", "Largest", 1.5));

} // namespace
} // namespace kestrevan::gallery
