/*
 * Builds the settings row that offers each zoom step as a chip, and keeps its description and
 * selection in line with the zoom controller. A tap runs chooseStep, which hands the step's value
 * to the controller; the controller's valueChanged signal leads back to refresh, which rewrites
 * the description and the options of each chip. The row stores no selection of its own: refresh
 * derives it from the controller each time. A chip and its step share one index, so m_chips must
 * keep the order of UiScaleSetting::steps().
 */
#include "presentation/screens/settings/display/ui_size_row.h"

#include "core/theme/app_text_styles.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/providers/ui_scale_setting.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QVBoxLayout>

namespace kestrevan {

namespace {

// "Normal 100%".
QString uiSizeLabel(const UiScaleStep &step)
{
    return step.label + u' ' + step.percentLabel();
}

// A step's value as the chip's key: "0.9", "1.0", "1.15".
QString uiSizeKey(double value)
{
    // QString::number drops trailing zeros, so 1.0 comes out as "1" and gets ".0" appended, while
    // 1.15 already has its point and stays as it is.
    QString text = QString::number(value);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return QStringLiteral("ui-size-") + text;
}

} // namespace

UiSizeRow::UiSizeRow(UiScaleController &zoom, QWidget *parent) : QWidget(parent), m_zoom(&zoom)
{
    m_relay = new SweepRelay(this);
    auto *subtitle = new QWidget;
    auto *column = new QVBoxLayout(subtitle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_description = new StyledText;
    m_description->followStyle(&AppTextStyles::small);
    column->addWidget(m_description);
    auto *hint = new StyledText(kHint);
    hint->followStyle(&AppTextStyles::small);
    column->addWidget(hint);

    auto *chips = new QWidget;
    auto *wrap = new WrapLayout(8, 8, chips);
    const QList<UiScaleStep> &steps = UiScaleSetting::steps();
    for (int i = 0; i < steps.size(); ++i) {
        const UiScaleStep step = steps.at(i);
        auto *chip = new SettingsChip({.label = uiSizeLabel(step)}, chips);
        chip->setToolTip(QStringLiteral("Text and UI size ") + uiSizeLabel(step));
        chip->setObjectName(uiSizeKey(step.value));
        wrap->addWidget(chip);
        m_chips.append(chip);
    }
    m_row = new SettingsRow({.title = QStringLiteral("Text and UI size"), .subtitleView = subtitle, .below = chips},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    connect(&zoom, &UiScaleController::valueChanged, this, &UiSizeRow::refresh);
    // The chips have only a label so far; this first call gives them their tap handlers and
    // selection, and fills the description.
    refresh();
}

// Names the step whose value equals the snapped zoom and adds how to get back to the default size.
QString UiSizeRow::describe(const UiScaleController &zoom)
{
    const double snapped = UiScaleSetting::snap(zoom.value());
    const QList<UiScaleStep> &steps = UiScaleSetting::steps();
    // The first step stands in if no step equals the snapped value.
    UiScaleStep current = steps.first();
    for (const UiScaleStep &step : steps)
        if (step.value == snapped)
            current = step;
    const UiScaleStep &normal = UiScaleSetting::stepFor(UiScaleController::kDefaultZoom);
    // Both conditions are needed: a user who picked the default size by hand still has a stored
    // choice, and so still reads the Ctrl + 0 hint.
    if (!zoom.userChoice() && snapped == UiScaleController::kDefaultZoom)
        return uiSizeLabel(current) + QStringLiteral(", the default.");
    return uiSizeLabel(current) + QStringLiteral(". Ctrl + 0 returns to the default, ") + uiSizeLabel(normal) +
           u'.';
}

void UiSizeRow::chooseStep(int index)
{
    if (!m_zoom)
        return;
    m_zoom->choose(UiScaleSetting::steps().at(index).value);
    // Choosing the current size changes no value, only the choice.
    refresh();
}

void UiSizeRow::refresh()
{
    if (!m_zoom)
        return;
    m_description->setText(describe(*m_zoom));
    const double snapped = UiScaleSetting::snap(m_zoom->value());
    const QList<UiScaleStep> &steps = UiScaleSetting::steps();
    // Stays -1 when no step equals the snapped value; then no chip is marked as selected.
    int selected = -1;
    for (int i = 0; i < steps.size(); ++i)
        if (steps.at(i).value == snapped)
            selected = i;
    // The relay must learn the new selection before the loop below asks it for each chip's edge
    // and slot.
    m_relay->select(selected, this);
    for (int i = 0; i < m_chips.size(); ++i) {
        const UiScaleStep step = steps.at(i);
        const bool on = i == selected;
        // The tap replaces these options while it runs: it reads nothing of them after the call.
        m_chips.at(i)->setOptions({.label = uiSizeLabel(step),
                                   .selected = on,
                                   .onTap = [this, i] { chooseStep(i); },
                                   .direction = m_relay->edgeFor(on),
                                   .slot = m_relay->slot(i)});
    }
}

} // namespace kestrevan
