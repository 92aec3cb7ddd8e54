/*
 * Wraps a settings field for "m:ss" text and lays two overlays on it: a clock button inside the
 * box and an optional information hint beside the label. Typed text goes to the owner's callback
 * unparsed; it is parsed here only to choose where the wheels start. The overlays are in no
 * layout, so an event filter places them again whenever the box or the label moves or changes
 * size.
 */
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"

#include "core/theme/callout_styles.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_wheel_picker.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

MmssPickerField::MmssPickerField(MmssPickerFieldOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("mmss-picker-field"));
    SettingsFieldOptions field;
    field.label = m_options.label.toUpper();
    field.text = m_options.text;
    field.hint = kHint;
    field.helper = m_options.footnote;
    field.enabled = m_options.enabled;
    field.keyboardType = Qt::ImhNone; // the user may type anything
    field.mono = true;
    field.onChanged = [this](const QString &text) {
        if (m_options.onChanged)
            m_options.onChanged(text);
    };
    m_field = new SettingsField(field, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_field);
    setSizePolicy(m_field->sizePolicy());

    if (m_options.info) {
        m_info = new InfoHint(*m_options.info, this);
        m_info->setObjectName(QStringLiteral("mmss-info-hint"));
    }

    // The clock sits at the box's right end, inside it.
    QLineEdit *line = m_field->lineEdit();
    // Left empty for a disabled field, so the clock button then has no action.
    std::function<void()> open;
    if (m_options.enabled)
        open = [this] { openWheelPicker(); };
    // The clock is a child of the line edit, so it is positioned in the box's own coordinates and
    // moves along with it.
    m_clock = new CustomButton({.customContent = new CalloutIcon(callout_icons::accessTime, kClockSize,
                                                                 mmssFieldStyle().clockIcon),
                                .onPressed = std::move(open),
                                .variant = ButtonVariant::Text,
                                .size = ButtonSize::Small,
                                .width = kClockButtonSide,
                                .height = kClockButtonSide,
                                .padding = QMarginsF()},
                               line);
    m_clock->setObjectName(QStringLiteral("mmss-clock"));
    m_clock->setToolTip(kClockTooltip);
    m_clock->setAccessibleName(kClockTooltip);
    m_clock->setCursor(Qt::PointingHandCursor);
    // Reserves the clock's width, so typed text ends before the button instead of running under
    // it.
    line->setTextMargins(0, 0, static_cast<int>(kClockButtonSide), 0);
    // The filters go in after the clock and the hint are made, because `placeOverlays` uses both
    // as soon as an event arrives.
    line->installEventFilter(this);
    m_field->labelText()->installEventFilter(this);

    // The effect covers the field and, as a child of its line edit, the clock. The information
    // hint is a child of this widget instead, so it stays at full strength.
    if (!m_options.enabled) {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(mmssFieldStyle().disabledOpacity);
        m_field->setGraphicsEffect(fade);
    }
}

QString MmssPickerField::text() const
{
    return m_field->text();
}

void MmssPickerField::setText(const QString &text)
{
    m_field->setText(text);
}

double MmssPickerField::contentOpacity() const
{
    // Read back from the effect itself; a field without one is fully opaque.
    const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_field->graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

void MmssPickerField::openWheelPicker()
{
    if (!m_options.enabled)
        return;
    // Text that does not parse opens the wheels at 0:00. Minutes above the maximum start at the
    // last one offered.
    const int start = parseMmss(text()).value_or(0);
    // Passing `this` as the context ties the continuation to the field: it does not run if the
    // field is destroyed while the dialog is open.
    showMmssWheelPicker(this, start, m_options.label, m_options.maxMinutes)
        .then(this, [this](std::optional<int> picked) {
            // A cancelled dialog leaves the text as it was.
            if (picked)
                setText(formatMmss(*picked));
        });
}

bool MmssPickerField::eventFilter(QObject *watched, QEvent *event)
{
    // The overlays follow the box and the label wherever the field's layout puts them.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placeOverlays();
    // The event is only observed; passing it to the base lets the line edit and the label still
    // handle it.
    return QWidget::eventFilter(watched, event);
}

void MmssPickerField::placeOverlays()
{
    QLineEdit *line = m_field->lineEdit();
    const int side = static_cast<int>(kClockButtonSide);
    // Flush right and centred vertically: in a box 200 wide and 36 high, the 28-wide button lands
    // at x 172, y 4.
    m_clock->setGeometry(line->width() - side, (line->height() - side) / 2, side, side);
    if (m_info) {
        // Beside the label's text.
        const StyledText *label = m_field->labelText();
        // The label widget may be wider than its text, so the narrower of the two widths is used.
        // A label stretched to 200 with 60 of text puts the hint 64 after the label's left edge.
        const int labelWidth = std::min(label->width(), label->sizeHint().width());
        const QSize hint = m_info->sizeHint();
        // The label's geometry is taken as coordinates of `m_field`, which holds only while the
        // label is its direct child.
        const QPoint at = m_field->mapTo(this, label->geometry().topLeft());
        m_info->setGeometry(at.x() + labelWidth + kInfoGap, at.y() + (label->height() - hint.height()) / 2,
                            hint.width(), hint.height());
        m_info->raise();
    }
}

} // namespace kestrevan
