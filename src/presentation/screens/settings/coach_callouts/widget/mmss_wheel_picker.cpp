/*
 * Provides a wheel column drawn and driven by hand, and a dialog that pairs two of them to pick
 * minutes and seconds. Mouse wheel, drag, click and keys all end in `setIndex`, which clamps the
 * index and reports real changes. Those reports update a pair shared by the dialog's callbacks,
 * and "Set" turns that pair into seconds. Dismissing the dialog without a result yields no value.
 */
#include "presentation/screens/settings/coach_callouts/widget/mmss_wheel_picker.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/callout_styles.h"
#include "core/theme/text_painter.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrevan {

namespace {

constexpr int kMmssBoxWidth = 260;
constexpr int kMmssBoxHeight = 180;
// A press that moves less than this is a click on an item, not a drag.
constexpr double kMmssClickSlop = 4;

// `_wheel`: one wheel column.
MmssWheel *mmssWheel(int count, int start, const std::function<QString(int)> &label,
                     std::function<void(int)> onChanged, const QString &unit)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels.append(label(i));
    return new MmssWheel(labels, start, std::move(onChanged), unit);
}

} // namespace

// The start index is clamped without calling `onChanged`, so the caller must already hold a
// matching value. An empty list gives index 0.
MmssWheel::MmssWheel(QStringList labels, int index, std::function<void(int)> onChanged, const QString &unit,
                     QWidget *parent)
    : QWidget(parent),
      m_labels(std::move(labels)),
      m_index(std::clamp(index, 0, std::max(0, int(m_labels.size()) - 1))),
      m_onChanged(std::move(onChanged))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    m_unit = new StyledText(unit, {}, this);
    m_unit->followStyle(&AppTextStyles::small);
    setAccessibleName(unit);
}

// Ends any drag offset first, so the wheel comes to rest even when the index stays the same. The
// callback runs only when the clamped index differs: asking for 70 on a 60-item wheel already at
// 59 just repaints.
void MmssWheel::setIndex(int index)
{
    const int clamped = std::clamp(index, 0, std::max(0, count() - 1));
    m_dragOffset = 0;
    if (clamped == m_index) {
        update();
        return;
    }
    m_index = clamped;
    update();
    if (m_onChanged)
        m_onChanged(m_index);
}

// The height left for items once the unit label and its gap are taken off the bottom; it never
// falls below zero in a very small widget.
double MmssWheel::wheelHeight() const
{
    return std::max(0.0, height() - m_unit->sizeHint().height() - double(kUnitGap));
}

QRectF MmssWheel::band() const
{
    // Centred in the item area, not in the whole widget: an area four items high leaves one and a
    // half items above the band and as many below.
    return {0, (wheelHeight() - kItemHeight) / 2.0, double(width()), kItemHeight};
}

QSize MmssWheel::sizeHint() const
{
    return {80, static_cast<int>(kItemHeight * 4) + m_unit->sizeHint().height() + kUnitGap};
}

void MmssWheel::resizeEvent(QResizeEvent *)
{
    const int unitHeight = m_unit->sizeHint().height();
    const int unitWidth = m_unit->sizeHint().width();
    m_unit->setGeometry((width() - unitWidth) / 2, height() - unitHeight, unitWidth, unitHeight);
}

void MmssWheel::paintEvent(QPaintEvent *)
{
    const MmssFieldStyle &st = mmssFieldStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bandRect = band();
    painter.fillRect(bandRect, QColor::fromRgba(st.band));
    painter.fillRect(QRectF(0, bandRect.top(), width(), 1), QColor::fromRgba(st.bandLine));
    painter.fillRect(QRectF(0, bandRect.bottom() - 1, width(), 1), QColor::fromRgba(st.bandLine));

    const double wheel = wheelHeight();
    // Keeps partly visible items from running into the unit label below.
    painter.setClipRect(QRectF(0, 0, width(), wheel));
    const TextStyle base = AppTextStyles::number().withSize(kItemFontSize);
    // The item at the band's centre is the current one, shifted by a drag in progress.
    const double centre = m_index - m_dragOffset;
    // Half the visible items plus one spare, so items cut by an edge are drawn during a drag too.
    // Four items high gives a reach of 3; at a centre of 9.5 the loop runs from 6 to 13.
    const int reach = static_cast<int>(std::ceil(wheel / kItemHeight / 2.0)) + 1;
    for (int i = static_cast<int>(std::floor(centre)) - reach; i <= static_cast<int>(std::ceil(centre)) + reach; ++i) {
        if (i < 0 || i >= count())
            continue;
        // Measured in items, so a drag shifts position and opacity smoothly. One item away is
        // drawn at 0.7, two at 0.4, and from three on the floor of 0.15 holds.
        const double distance = i - centre;
        const QRectF item(0, bandRect.top() + distance * kItemHeight, width(), kItemHeight);
        // Items fade as they turn away from the band.
        painter.setOpacity(std::clamp(1.0 - std::abs(distance) * 0.3, 0.15, 1.0));
        TextPainter::draw(painter, item, Qt::AlignCenter, m_labels[i], base);
    }
    painter.setOpacity(1.0);
}

void MmssWheel::wheelEvent(QWheelEvent *event)
{
    // One item per notch; trackpads add up their small steps.
    m_wheelRemainder += event->angleDelta().y();
    // Qt reports 120 for a usual notch. Three steps of 50 add up to 150: one item is turned and 30
    // is kept. Division truncates towards zero, so the remainder works the same in both
    // directions.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    // A positive delta means turning away from the user, which goes to an earlier item.
    if (steps != 0)
        setIndex(m_index - steps);
    event->accept();
}

void MmssWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A stored press position marks a left-button press in progress; move and release go to the
    // base class without one.
    m_pressY = event->position().y();
    m_dragged = false;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void MmssWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressY)
        return QWidget::mouseMoveEvent(event);
    const double dy = event->position().y() - *m_pressY;
    // Once set, the flag stays for the whole press, so dragging back to the start does not turn
    // the gesture into a click.
    if (std::abs(dy) >= kMmssClickSlop)
        m_dragged = true;
    if (m_dragged) {
        // Dragging down brings earlier items into the band; the ends hold.
        m_dragOffset = std::clamp(dy / kItemHeight, double(m_index - (count() - 1)), double(m_index));
        update();
    }
    event->accept();
}

void MmssWheel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressY || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before `setIndex` runs the callback, so the press is already over by then.
    m_pressY.reset();
    setCursor(Qt::OpenHandCursor);
    if (m_dragged) {
        // Comes to rest on the nearest item.
        setIndex(m_index - static_cast<int>(std::lround(m_dragOffset)));
    } else {
        // A click on an item above or below the band turns to it.
        const double fromBand = (event->position().y() - band().center().y()) / kItemHeight;
        // Rounding to whole items from the band's centre: a click 1.4 items above gives -1, the
        // previous item, and one inside the band leaves the index alone.
        setIndex(m_index + static_cast<int>(std::lround(fromBand)));
    }
    event->accept();
}

void MmssWheel::keyPressEvent(QKeyEvent *event)
{
    // The steps need no range check because `setIndex` clamps them: Page Up at item 3 asks for -2
    // and lands on 0. Other keys go to the base class, so the dialog can still receive them.
    switch (event->key()) {
    case Qt::Key_Up:
        setIndex(m_index - 1);
        break;
    case Qt::Key_Down:
        setIndex(m_index + 1);
        break;
    case Qt::Key_PageUp:
        setIndex(m_index - 5);
        break;
    case Qt::Key_PageDown:
        setIndex(m_index + 5);
        break;
    case Qt::Key_Home:
        setIndex(0);
        break;
    case Qt::Key_End:
        setIndex(count() - 1);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

// Splits seconds into start positions for the wheels: 754 with a maximum of 90 gives 12 and 34,
// while 6000 gives 90 and 0. The second remainder step keeps the seconds within 0 to 59, since `%`
// takes the sign of a negative input.
std::pair<int, int> splitMmss(int seconds, int maxMinutes)
{
    const int minute = std::clamp(seconds / 60, 0, std::max(0, maxMinutes));
    const int second = ((seconds % 60) + 60) % 60;
    return {minute, second};
}

QFuture<std::optional<int>> showMmssWheelPicker(QWidget *context, int seconds, const QString &title, int maxMinutes)
{
    // A negative maximum becomes 0, so the minute wheel has at least the item 0.
    maxMinutes = std::max(0, maxMinutes);
    // What the wheels show now; nothing leaves the dialog before "Set".
    auto current = std::make_shared<std::pair<int, int>>(splitMmss(seconds, maxMinutes));

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("mmss-wheel-box"));
    box->setFixedSize(kMmssBoxWidth, kMmssBoxHeight);
    // The wheels hold the shared pair through their callbacks, so it outlives this function. The
    // wheel for minutes runs from 0 to the maximum inclusive, hence one more item than
    // `maxMinutes`.
    auto *minutes = mmssWheel(
        maxMinutes + 1, current->first, [](int i) { return QString::number(i); },
        [current](int i) { current->first = i; }, QStringLiteral("min"));
    minutes->setObjectName(QStringLiteral("mmss-minute-wheel"));
    auto *secondsWheel = mmssWheel(
        60, current->second, [](int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); },
        [current](int i) { current->second = i; }, QStringLiteral("sec"));
    secondsWheel->setObjectName(QStringLiteral("mmss-second-wheel"));
    auto *colon = new StyledText(QStringLiteral(":"), {}, box);
    colon->followStyle(&AppTextStyles::numberLg);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(minutes, 1);
    row->addWidget(colon, 0, Qt::AlignVCenter);
    row->addWidget(secondsWheel, 1);

    // Its default result is an invalid QVariant, which the continuation at the end reads as no
    // pick.
    const CalloutDialogCloser cancelCloser;
    CustomButton *cancel =
        cancelCloser.bind(calloutTextButton(QStringLiteral("Cancel"), cancelCloser.action(), false, ButtonSize::Medium));
    cancel->setObjectName(QStringLiteral("mmss-cancel"));
    // "Set" reads the wheels when it is pressed.
    auto setSelf = std::make_shared<QPointer<QWidget>>();
    // `CalloutDialogCloser` fixes its result when constructed, so this button uses its own slot
    // and computes the seconds on the press: 12 and 34 give 754.
    CustomButton *set = CustomButton::primary(
        [setSelf, current] {
            if (*setSelf)
                closeDialogOf(*setSelf, current->first * 60 + current->second);
        },
        {.text = QStringLiteral("Set")});
    set->setObjectName(QStringLiteral("mmss-set"));
    *setSelf = set;

    SettingsDialogOptions options;
    options.title = title;
    options.content = box;
    options.actions = {cancel, settingsDialogGap(), set};
    // Adds the dialog's padding on both sides, so the fixed-width box fits exactly.
    options.width = kMmssBoxWidth + 2 * SettingsDialog::kPadding;
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("mmss-wheel-dialog"));
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    minutes->setFocus();
    return DialogRoute::open(context, dialog, route).then([](const QVariant &result) -> std::optional<int> {
        // Tests validity, not the number, because 0 is a proper pick (0:00) and must not be taken
        // for a cancel.
        if (!result.isValid())
            return std::nullopt;
        return result.toInt();
    });
}

} // namespace kestrevan
