#include "presentation/widgets/goals/goal_kit.h"

#include "core/theme/goal_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/goals/goal_type.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace kestrevan {

GoalTag::GoalTag(const QString &text, bool numeric, std::optional<QRgb> fill, QWidget *parent)
    : QWidget(parent), m_text(text), m_numeric(numeric), m_fill(fill)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(displayText());
    UiScale::follow(this, [this] {
        updateGeometry();
        update();
    });
}

QString GoalTag::displayText() const
{
    return m_numeric ? m_text : m_text.toUpper();
}

TextStyle GoalTag::textStyle() const
{
    return m_numeric ? GoalType::tagNumber() : GoalType::tag();
}

QSize GoalTag::sizeHint() const
{
    const QSizeF text = TextPainter::size(textStyle(), displayText());
    return {static_cast<int>(std::ceil(text.width() + 2 * zoomed(kPaddingHorizontal))),
            static_cast<int>(std::ceil(text.height() + 2 * zoomed(kPaddingVertical)))};
}

void GoalTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(goalTagStyle().border), 1));
    painter.setBrush(QColor::fromRgba(m_fill.value_or(goalTagStyle().fill)));
    painter.drawRoundedRect(box, zoomed(kRadius), zoomed(kRadius));
    TextPainter::draw(painter, rect(), Qt::AlignCenter, displayText(), textStyle());
}

GoalEyebrow::GoalEyebrow(const QString &text, QWidget *parent)
    : QWidget(parent), m_label(new DisplayText(text.toUpper(), &GoalType::eyebrow, Qt::AlignLeft, 1, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
}

QString GoalEyebrow::text() const
{
    return m_label->text();
}

GoalCardTitle::GoalCardTitle(const QString &iconPath, const QString &title, QWidget *parent)
    : QWidget(parent), m_iconPath(iconPath), m_title(new DisplayText(title, &GoalType::title, Qt::AlignLeft, 1))
{
    auto *icon = new SvgIconView(iconPath, goalCardStyle().titleIcon);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_title, 1, Qt::AlignVCenter);
    UiScale::follow(this, [icon, layout] {
        icon->setFixedSize(zoomedPx(kIconSize), zoomedPx(kIconSize));
        layout->setSpacing(zoomedPx(kGap));
    });
}

QString GoalCardTitle::title() const
{
    return m_title->text();
}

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
    m_travel.select(m_selectedIndex);
    for (int i = 0; i < m_labels.size(); ++i) {
        const bool selected = i == m_selectedIndex;
        auto *chip = new GoalChip(
            m_labels.at(i), selected,
            [this, i] {
                if (m_onSelected)
                    m_onSelected(i);
            },
            m_travel.edgeFor(selected), this);
        if (i < chipKeys.size() && !chipKeys.at(i).isEmpty())
            chip->setObjectName(chipKeys.at(i));
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addStretch(1);
    UiScale::follow(this, [layout] { layout->setSpacing(zoomedPx(kGap)); });
}

void GoalModeChips::setSelectedIndex(int index)
{
    m_selectedIndex = index;
    m_travel.select(index);
    rebuild();
}

void GoalModeChips::rebuild()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool selected = i == m_selectedIndex;
        PerfChipOptions options = m_chips.at(i)->options();
        options.selected = selected;
        // Direction first: the selection change below runs the fill from the new edge.
        options.direction = m_travel.edgeFor(selected);
        m_chips.at(i)->setOptions(std::move(options));
    }
}

} // namespace kestrevan
