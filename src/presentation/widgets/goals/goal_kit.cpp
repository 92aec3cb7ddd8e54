/*
 * Builds the small controls of the goals widgets by configuring general ones: tags, titles,
 * buttons and chips. The button and the chip turn their arguments into an options struct and hand
 * it to their base class. GoalModeChips joins chips into a single choice: a tap goes out through a
 * callback, and the selection moves only when the host answers with setSelectedIndex.
 */
#include "presentation/widgets/goals/goal_kit.h"

#include "core/theme/goal_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/goals/goal_type.h"

#include <QHBoxLayout>

namespace kestrevan {

// The fill goes to the base for painting and is also kept here, so that fill() can report it.
GoalTag::GoalTag(const QString &text, bool numeric, std::optional<QRgb> fill, QWidget *parent)
    : PerfTag(text, numeric, PerfTone::neutral, kPaddingHorizontal, fill, parent), m_fill(fill)
{
}

GoalEyebrow::GoalEyebrow(const QString &text, QWidget *parent)
    : PerfEyebrow(text, std::nullopt, parent)
{
}

GoalCardTitle::GoalCardTitle(const QString &iconPath, const QString &title, QWidget *parent)
    : QWidget(parent), m_iconPath(iconPath), m_title(new DisplayText(title, &GoalType::title, Qt::AlignLeft, 1))
{
    auto *icon = new SvgIconView(iconPath, goalCardStyle().titleIcon);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the title all the width the icon leaves over. The layout also makes
    // this widget the parent of both children.
    layout->addWidget(m_title, 1, Qt::AlignVCenter);
    // The icon's size and the gap are set nowhere else, so they stay tied to the UI scale.
    UiScale::follow(this, [icon, layout] {
        icon->setFixedSize(zoomedPx(kIconSize), zoomedPx(kIconSize));
        layout->setSpacing(zoomedPx(kGap));
    });
}

QString GoalCardTitle::title() const
{
    return m_title->text();
}

// Static because the base class needs the finished options before this object exists.
CustomButtonOptions GoalPrimaryButton::optionsFor(const QString &label, std::function<void()> onPressed)
{
    CustomButtonOptions options;
    options.text = label;
    options.onPressed = std::move(onPressed);
    options.variant = ButtonVariant::Filled;
    options.size = ButtonSize::Medium;
    options.backgroundColor = goalPrimaryButtonStyle().fill;
    options.textColor = goalPrimaryButtonStyle().label;
    options.textStyle = GoalType::control();
    options.height = kHeight;
    options.isFullWidth = false;
    return options;
}

GoalPrimaryButton::GoalPrimaryButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : CustomButton(optionsFor(label, std::move(onPressed)), parent)
{
}

// Fixes the height and the muted flag, so callers choose only the label, the state, the action and
// the edge.
PerfChipOptions GoalChip::optionsFor(const QString &label, bool selected, std::function<void()> onTap,
                                     EdgeDirection direction)
{
    PerfChipOptions options;
    options.label = label;
    options.selected = selected;
    options.onTap = std::move(onTap);
    options.muted = false;
    options.height = kHeight;
    options.direction = direction;
    return options;
}

GoalChip::GoalChip(const QString &label, bool selected, std::function<void()> onTap, EdgeDirection direction,
                   QWidget *parent)
    : PerfChip(optionsFor(label, selected, std::move(onTap), direction), parent)
{
}

GoalModeChips::GoalModeChips(QStringList labels, int selectedIndex, std::function<void(int)> onSelected,
                             QList<QString> chipKeys, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_selectedIndex(selectedIndex), m_onSelected(std::move(onSelected))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The travel must know the selection before edgeFor is asked for any chip's edge.
    m_travel.select(m_selectedIndex);
    for (int i = 0; i < m_labels.size(); ++i) {
        // An index outside the labels matches no chip, so the row then starts with nothing
        // selected.
        const bool selected = i == m_selectedIndex;
        auto *chip = new GoalChip(
            m_labels.at(i), selected,
            [this, i] {
                // Only reports the index; m_selectedIndex stays as it is until the host calls
                // setSelectedIndex.
                if (m_onSelected)
                    m_onSelected(i);
            },
            m_travel.edgeFor(selected), this);
        // The key list may be shorter than the labels or hold empty entries; those chips stay
        // unnamed.
        if (i < chipKeys.size() && !chipKeys.at(i).isEmpty())
            chip->setObjectName(chipKeys.at(i));
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    // Takes up the spare width, so the chips stay together on the left.
    layout->addStretch(1);
    UiScale::follow(this, [layout] { layout->setSpacing(zoomedPx(kGap)); });
}

void GoalModeChips::setSelectedIndex(int index)
{
    m_selectedIndex = index;
    // Must come before rebuild, which reads the edges that result from this move.
    m_travel.select(index);
    rebuild();
}

void GoalModeChips::rebuild()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool selected = i == m_selectedIndex;
        // Starting from the chip's present options keeps its label and tap handler. Going from 0
        // to 2 in a row of three clears chip 0, sets chip 2 and writes chip 1 as unselected again.
        PerfChipOptions options = m_chips.at(i)->options();
        options.selected = selected;
        // Direction first: the selection change below runs the fill from the new edge.
        options.direction = m_travel.edgeFor(selected);
        m_chips.at(i)->setOptions(std::move(options));
    }
}

} // namespace kestrevan
