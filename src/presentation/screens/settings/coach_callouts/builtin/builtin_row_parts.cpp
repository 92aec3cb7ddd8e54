/*
 * Draws and lays out the parts of a built-in callout's row: cut-corner buttons and value boxes, a
 * stepper for a time, and the row that sets a text column beside its controls. The two kinds of
 * box share one painter for fill and border, and each turns a tap into the callback it was built
 * with. An empty callback disables a box, which is how a caller locks it. The stepper is put
 * together from these boxes and only reports a step or a tap; it does not change the time it
 * shows.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// No ripple, wash or glow: the boxes only take the tap.
PressableSurfaceParams builtinInertSurface()
{
    // This switches off the surface's effects, not the widget. Whether a box takes taps is decided
    // by setEnabled() in its constructor.
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

} // namespace

void addBuiltinCentred(WrapLayout *wrap, QWidget *item)
{
    // The item has to be in the layout first: setAlignment() looks the widget up there and does
    // nothing for one it does not find.
    wrap->addWidget(item);
    wrap->setAlignment(item, Qt::AlignVCenter);
}

void paintBuiltinCutBox(QPainter &painter, const QRectF &rect, const BuiltinCalloutStyle &style)
{
    const double line = zoomed(1.0);
    const QSizeF cut = zoomed(CutShapeBorder::kCutSmall);
    painter.fillPath(CutShapeBorder::pathFor(rect, cut), QColor::fromRgba(style.boxFill));
    painter.setPen(QPen(QColor::fromRgba(style.boxBorder), line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(CutShapeBorder::pathFor(rect, cut, line / 2));
}

StepperButton::StepperButton(int icon, const QString &label, std::function<void()> onTap, QWidget *parent,
                             double side, double iconSize)
    : PressableWidget(builtinInertSurface(), parent), m_icon(icon), m_onTap(std::move(onTap)), m_side(side),
      m_iconSize(iconSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    setToolTip(label);
    // Tests the member because the parameter was moved from in the initialiser list. The enabled
    // state set here also picks the icon colour and is what nodeEnabled() reports.
    setEnabled(static_cast<bool>(m_onTap));
}

QRgb StepperButton::iconColor() const
{
    return isEnabled() ? m_style.stepperIcon : m_style.stepperIconDisabled;
}

QSize StepperButton::sizeHint() const
{
    return {zoomedPx(m_side), zoomedPx(m_side)};
}

void StepperButton::paintContent(QPainter &painter, const QRectF &rect)
{
    paintBuiltinCutBox(painter, rect, m_style);
    const double icon = zoomed(m_iconSize);
    // Steps back half an icon from the centre: in a box of 28 with an icon of 14 the centre is at
    // 14, so the icon starts at 7 and leaves 7 on each side.
    CalloutIcon::paint(painter, QRectF(rect.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), m_icon,
                       iconColor());
}

void StepperButton::onActivated()
{
    if (m_onTap)
        m_onTap();
}

CutValueBox::CutValueBox(const QString &value, std::function<void()> onTap, std::optional<double> width,
                         QWidget *parent)
    : PressableWidget(builtinInertSurface(), parent), m_value(value), m_onTap(std::move(onTap)), m_width(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(value);
    setEnabled(isTappable());
    // A box that only shows its value keeps the plain arrow, so it does not look like something to
    // press.
    if (!isTappable())
        setCursor(Qt::ArrowCursor);
}

QSize CutValueBox::sizeHint() const
{
    // A given width is that of the whole box, padding included: 64 leaves 48 for the text. Without
    // one the box is as wide as its text plus both paddings, rounded up below so that a fraction
    // of a pixel is not cut off.
    const double width =
        m_width ? zoomed(*m_width) : TextPainter::width(AppTextStyles::number(), m_value) + 2 * zoomed(kPadding);
    return {static_cast<int>(std::ceil(width)), zoomedPx(kHeight)};
}

void CutValueBox::paintContent(QPainter &painter, const QRectF &rect)
{
    paintBuiltinCutBox(painter, rect, m_style);
    const double pad = zoomed(kPadding);
    TextPainter::draw(painter, rect.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, m_value,
                      AppTextStyles::number().withColor(m_style.boxText));
}

void CutValueBox::onActivated()
{
    if (m_onTap)
        m_onTap();
}

TimeStepper::TimeStepper(int seconds, bool saving, std::function<void(int)> onNudge, std::function<void()> onEdit,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("callout-stepper"));
    // Makes the tap callback for one step, with its own copy of onNudge because the tap comes long
    // after this constructor has returned. The result is never empty, even when onNudge is, so the
    // inner test is needed.
    auto nudge = [onNudge](int step) -> std::function<void()> {
        return [onNudge, step] {
            if (onNudge)
                onNudge(step);
        };
    };
    // Earlier needs a whole step left, so the time cannot fall below zero: 15 can still go to 0,
    // while 14 disables the button. Later has no upper limit here.
    const bool canEarlier = !saving && seconds >= kStep;
    m_minus = new StepperButton(callout_icons::remove, kEarlier, canEarlier ? nudge(-kStep) : nullptr, this);
    m_minus->setObjectName(QStringLiteral("callout-stepper-minus"));
    m_value = new CutValueBox(formatMmss(seconds), saving ? nullptr : onEdit, kValueWidth, this);
    m_value->setObjectName(QStringLiteral("callout-stepper-value"));
    m_plus = new StepperButton(callout_icons::add, kLater, saving ? nullptr : nudge(kStep), this);
    m_plus->setObjectName(QStringLiteral("callout-stepper-plus"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_minus);
    addZoomedSpacing(row, kGap);
    row->addWidget(m_value);
    addZoomedSpacing(row, kGap);
    row->addWidget(m_plus);
}

RuleRowLayout::RuleRowLayout(RuleRowContent content, QWidget *parent)
    : QWidget(parent), m_tags(content.tags), m_conditionLine(content.conditionLine), m_controls(content.controls)
{
    setObjectName(QStringLiteral("callout-rule-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *text = new QWidget(this);
    text->setObjectName(QStringLiteral("callout-row-text"));
    // The text's own width hint is ignored, so a long phrase cannot push the controls out; with
    // its stretch of 1 the column takes the width they leave.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QWidget(text);
    auto *wrap = new WrapLayout(kTagSpacing, kTagRunSpacing, head);
    m_name = new StyledText(content.name);
    m_name->setObjectName(kNameKey);
    m_name->followStyle([] { return AppTextStyles::bodyStrong().withColor(builtinCalloutStyle().name); });
    addBuiltinCentred(wrap, m_name);
    for (QWidget *tag : std::as_const(m_tags))
        addBuiltinCentred(wrap, tag);
    column->addWidget(head);

    if (m_conditionLine) {
        addZoomedSpacing(column, kLineGap);
        column->addWidget(m_conditionLine);
    }
    addZoomedSpacing(column, kLineGap);
    m_phrase = new CalloutPhraseLine(content.spokenText, content.detail, text);
    column->addWidget(m_phrase);

    if (!content.enabled) {
        // The effect sits on the text column alone, so the controls of a callout that is off stay
        // at full strength. The column owns the effect.
        m_fade = new QGraphicsOpacityEffect(text);
        m_fade->setOpacity(builtinCalloutStyle().offOpacity);
        text->setGraphicsEffect(m_fade);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(text, 1);
    addZoomedSpacing(row, kControlsGap);
    for (qsizetype i = 0; i < m_controls.size(); ++i) {
        // The gap goes between controls only; the first one already has the wider gap to the text
        // before it.
        if (i > 0)
            addZoomedSpacing(row, kControlSpacing);
        row->addWidget(m_controls[i], 0, Qt::AlignVCenter);
    }
}

QStringList RuleRowLayout::tagTexts() const
{
    QStringList texts;
    for (QWidget *tag : m_tags) {
        // A tag of another kind still adds an entry, so the index of a text matches the index of
        // its tag.
        const auto *settingsTag = qobject_cast<SettingsTag *>(tag);
        texts.append(settingsTag ? settingsTag->displayText() : QString());
    }
    return texts;
}

double RuleRowLayout::textOpacity() const
{
    return m_fade ? m_fade->opacity() : 1.0;
}

} // namespace kestrevan
