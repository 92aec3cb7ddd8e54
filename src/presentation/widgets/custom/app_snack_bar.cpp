/*
 * Builds, places and paints a bar that floats over a window. Both constructors end in setUp;
 * showIn then gives the bar to the window, records it in a dynamic property there and starts
 * watching the window for resizes, and dismiss undoes the record and the watch before the deferred
 * delete. That property is what shownIn reads, so a window has at most one recorded bar. Place
 * sizes the bar from the window, and the resize event that follows has layoutContent arrange the
 * message and the button inside it.
 */
#include "presentation/widgets/custom/app_snack_bar.h"

#include "core/theme/app_theme.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

constexpr int kPaddingStart = 16;
constexpr int kPaddingEnd = 8;
constexpr int kPaddingVertical = 14;
// Holds a QObject pointer to the shown bar. It has to be cleared before that bar is destroyed, or
// shownIn would follow a dangling pointer.
constexpr char kShownProperty[] = "kestrevanSnackBar";

// The analytics mark: a rounded square with three rising bars.
void paintAnalyticsIcon(QPainter &painter, const QRectF &box, QRgb color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromRgba(color);
    const double z = UiScale::instance().zoom();
    // A 24 px box leaves an 18 px frame; the extra inset of one unit below keeps the 2 px pen
    // inside it.
    const QRectF frame = box.adjusted(3 * z, 3 * z, -3 * z, -3 * z);
    painter.setPen(QPen(c, 2 * z));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(z, z, -z, -z), 2 * z, 2 * z);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    const double barWidth = 2 * z;
    const double base = frame.bottom() - 4 * z;
    const double heights[] = {5 * z, 9 * z, 7 * z};
    // Four equal gaps around three bars: at zoom 1 an 18 px frame gives (18 - 6) / 4 = 3, so the
    // bars start 3, 8 and 13 px from its left.
    const double gap = (frame.width() - 3 * barWidth) / 4;
    for (int i = 0; i < 3; ++i) {
        const double x = frame.left() + gap * (i + 1) + barWidth * i;
        painter.drawRect(QRectF(x, base - heights[i], barWidth, heights[i]));
    }
    painter.restore();
}

} // namespace

TextStyle appSnackBarTextStyle()
{
    TextStyle s;
    s.family = fonts::kGeist;
    s.size = zoomed(13);
    s.weight = 400;
    s.height = 19.0 / 13.0;
    s.color = AppTheme::darkTheme()->kit.snackBar.text;
    return s;
}

// The bar has no parent yet: showIn hands it to a window, and until then the caller owns it.
AppSnackBar *appSnackBar(SnackBarAction action)
{
    return new AppSnackBar(std::move(action));
}

AppSnackBar *appMessageSnackBar(const QString &message, std::chrono::milliseconds duration)
{
    return new AppSnackBar(message, duration);
}

// m_action stays null, which is how the size, the text start and the painting know to leave out
// the icon and the button.
AppSnackBar::AppSnackBar(const QString &message, std::chrono::milliseconds duration, QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->kit.snackBar), m_shape(m_style.bar, kBarWidth),
      m_message(new StyledText(message, {}, this)), m_duration(duration), m_persistent(false)
{
    setUp();
}

// Leaves m_persistent at its default of true, so showIn starts no timer for this bar.
AppSnackBar::AppSnackBar(SnackBarAction action, QWidget *parent)
    : QWidget(parent), m_actionInfo(std::move(action)), m_style(AppTheme::darkTheme()->kit.snackBar),
      m_shape(m_style.bar, kBarWidth), m_message(new StyledText(kMessage, {}, this))
{
    CustomButtonOptions button;
    button.text = m_actionInfo.label;
    button.variant = ButtonVariant::Text;
    button.size = ButtonSize::Small;
    button.textColor = m_actionInfo.textColor.value_or(m_style.action);
    button.padding = QMarginsF(12, 8, 12, 8);
    button.onPressed = [this] {
        // The caller's callback may tear the window down: take what is needed first.
        const std::function<void()> callback = m_actionInfo.onPressed;
        // If the callback destroys the bar, this guard turns null and dismiss is skipped. If the
        // callback has already dismissed it, the second call returns at once.
        QPointer<AppSnackBar> self(this);
        if (callback)
            callback();
        if (self)
            dismiss();
    };
    m_action = new CustomButton(std::move(button), this);
    m_action->setObjectName(QStringLiteral("snack-bar-action"));
    setUp();
}

void AppSnackBar::setUp()
{
    m_message->followStyle(appSnackBarTextStyle);
    setObjectName(QStringLiteral("app-snack-bar"));
    m_message->setObjectName(QStringLiteral("snack-bar-message"));
    setAttribute(Qt::WA_StyledBackground, false);
    // After the action and the message have taken the new units.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        // A bar not recorded as shown gets no geometry from a window yet.
        if (shownIn(parentWidget()) == this)
            place();
        // Needed even after place: if the bar's size comes out the same, no resize event arrives
        // to lay out the content.
        layoutContent();
        update();
    });
}

// Covers a bar deleted without dismiss, such as by its window.
AppSnackBar::~AppSnackBar()
{
    if (QWidget *host = parentWidget()) {
        host->removeEventFilter(this);
        // After a replacement, the new bar is recorded while the old one still waits for its
        // deferred delete, so only the bar's own record may be cleared.
        if (host->property(kShownProperty).value<QObject *>() == this)
            host->setProperty(kShownProperty, QVariant());
    }
}

AppSnackBar *AppSnackBar::shownIn(const QWidget *window)
{
    if (!window)
        return nullptr;
    return qobject_cast<AppSnackBar *>(window->property(kShownProperty).value<QObject *>());
}

// Does nothing when there is no window to float over; the bar then stays unshown and with its
// present owner.
void AppSnackBar::showIn(QWidget *context)
{
    QWidget *host = context ? context->window() : nullptr;
    if (!host)
        return;
    if (AppSnackBar *shown = shownIn(host); shown && shown != this)
        shown->dismiss();
    // Passes ownership to the window. Qt hides a widget when its parent changes, hence the
    // explicit show below.
    setParent(host);
    host->setProperty(kShownProperty, QVariant::fromValue<QObject *>(this));
    host->installEventFilter(this);
    place();
    show();
    raise();
    if (!m_persistent) {
        QPointer<AppSnackBar> self(this);
        Timer::singleShot(m_duration, this, [self] {
            if (self)
                self->dismiss();
        });
    }
}

// Can be reached from the action, the timer and a replacing bar, so later calls do nothing. The
// record is cleared before the signal, so a slot can already show another bar.
void AppSnackBar::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    if (QWidget *host = parentWidget()) {
        host->removeEventFilter(this);
        if (host->property(kShownProperty).value<QObject *>() == this)
            host->setProperty(kShownProperty, QVariant());
    }
    hide();
    emit dismissed();
    // Deferred because the call may come from the click handler of the bar's own button.
    deleteLater();
}

QSize AppSnackBar::sizeHint() const
{
    const int paddingVertical = zoomedPx(kPaddingVertical);
    const int text = static_cast<int>(std::ceil(appSnackBarTextStyle().lineHeight()));
    // The button may reach into the vertical padding, so one padding is taken off its height. At
    // zoom 1 a 36 px button counts as 22, the 24 px icon decides, and the bar is 24 + 28 = 52 px
    // high.
    const int row =
        m_action ? std::max({zoomedPx(kIconSize), text, m_action->sizeHint().height() - paddingVertical})
                 : text;
    const int action = m_action ? m_action->sizeHint().width() : 0;
    const int width = textLeft() + m_message->sizeHint().width() + action + zoomedPx(kPaddingEnd);
    return QSize(width, row + 2 * paddingVertical);
}

// At zoom 1 this is 16 + 2 + 24 + 12 = 54 with an action and 18 without.
int AppSnackBar::textLeft() const
{
    // A message bar has no icon.
    const int icon = m_action ? zoomedPx(kIconSize) + zoomedPx(kIconGap) : 0;
    return zoomedPx(kPaddingStart) + static_cast<int>(zoomed(kBarWidth)) + icon;
}

void AppSnackBar::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int side = zoomedPx(kMarginSide);
    // The width comes from the window, not the size hint: 400 px at zoom 1 gives 370. A window
    // narrower than both margins gives 0.
    const int w = std::max(0, host->width() - 2 * side);
    const int h = sizeHint().height();
    setGeometry(side, host->height() - zoomedPx(kMarginBottom) - h, w, h);
}

// The button is placed first, at its hinted width, because the message gets what is left between
// it and textLeft.
void AppSnackBar::layoutContent()
{
    int actionLeft = width() - zoomedPx(kPaddingEnd);
    if (m_action) {
        const QSize action = m_action->sizeHint();
        actionLeft -= action.width();
        m_action->setGeometry(actionLeft, (height() - action.height()) / 2, action.width(), action.height());
    }
    const int left = textLeft();
    const int textWidth = std::max(0, actionLeft - left);
    const int textHeight = m_message->heightForWidth(textWidth);
    m_message->setGeometry(left, (height() - textHeight) / 2, textWidth, textHeight);
}

void AppSnackBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

bool AppSnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes: the event still goes on to the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void AppSnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // m_shape stays at zoom 1 and is scaled at each paint, so a zoom change needs no rebuild.
    const EdgeBarBorder shape = m_shape.scaled(UiScale::instance().zoom());
    painter.fillPath(shape.outerPath(box), QColor::fromRgba(m_style.background));
    shape.paint(painter, box);
    if (!m_action)
        return;
    const double left = zoomedPx(kPaddingStart) + shape.dimensions().left();
    const double icon = zoomedPx(kIconSize);
    paintAnalyticsIcon(painter, QRectF(left, (height() - icon) / 2.0, icon, icon), m_style.icon);
}

} // namespace kestrevan
