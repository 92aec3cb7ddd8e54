/*
 * Builds the top bar of a frameless window and the chrome that stacks it above the content. Both
 * place their children by hand in arrange(), which runs again on resize and on zoom changes, so no
 * Qt layout is involved. Navigation changes are gathered into one queued rebuild that gives the
 * back and forward buttons an action or takes it away. The maximise button follows the real window
 * state through an event filter on the top-level window, whoever changed that state. WindowChrome
 * works out the bar height from screen ratio and zoom, so that the bar covers whole physical
 * pixels.
 */
#include "presentation/widgets/shell/title_bar.h"

#include "core/navigation/navigation_history.h"
#include "core/theme/color_tokens.h"
#include "core/theme/shell_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/lifecycle_ticker_mode.h"
#include "presentation/widgets/shell/title_bar_button.h"
#include "presentation/widgets/shell/window_manager_controls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kNavWidth = 40;
constexpr double kNavIcon = 18;
constexpr double kWindowIcon = 14;
constexpr double kMarkHeight = 12;
constexpr double kMarkAspect = 88.0 / 100.0;
constexpr double kNameHeight = 9;
constexpr double kNameAspect = 96.0 / 10.0;
constexpr double kNameGap = 4;

const QString kMarkIcon = QStringLiteral(":/assets/icons/kestrevan_appbar_logo.svg");
const QString kNameIcon = QStringLiteral(":/assets/icons/kestrevan_name_logo.svg");

TitleBarButtonOptions navButton(TitleBarGlyph glyph, const QString &tooltip, const QString &key)
{
    TitleBarButtonOptions o;
    o.glyph = glyph;
    o.tooltip = tooltip;
    o.key = key;
    o.width = kNavWidth;
    o.iconSize = kNavIcon;
    o.color = titleBarStyle().icon;
    o.hoverColor = titleBarStyle().iconHover;
    return o;
}

TitleBarButtonOptions windowButton(TitleBarGlyph glyph, const QString &tooltip, const QString &key,
                                   std::function<void()> onPressed, QRgb hover = titleBarStyle().iconHover)
{
    TitleBarButtonOptions o;
    o.glyph = glyph;
    o.tooltip = tooltip;
    o.key = key;
    o.width = TitleBar::kWindowButtonWidth;
    o.iconSize = kWindowIcon;
    o.color = titleBarStyle().icon;
    o.hoverColor = hover;
    o.onPressed = std::move(onPressed);
    return o;
}

// A drag here moves the window; a double click maximises or restores it.
class DragRegion final : public QWidget {
public:
    DragRegion(WindowManagerControls *window, QWidget *parent) : QWidget(parent), m_window(window)
    {
        setObjectName(QStringLiteral("titleBar.dragRegion"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press merely arms the drag. The window starts to move in mouseMoveEvent, once the
        // pointer has travelled far enough, so a plain click or a double click does not shift it.
        if (event->button() == Qt::LeftButton) {
            m_pressAt = event->position();
            m_pressed = true;
        }
        event->ignore();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The distance is horizontal plus vertical travel: with a start distance of 10, a move of
        // 6 px across and 4 px down is enough.
        if (m_pressed && (event->buttons() & Qt::LeftButton)
            && (event->position() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed before the call, so later moves of the same press cannot start a second
            // drag, even if no release event arrives here.
            m_pressed = false;
            if (m_window)
                m_window->startDragging();
        }
        event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_pressed = false;
        event->ignore();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Qt delivers the second press of a double click as this event, so the drag stays disarmed
        // while that button is held.
        m_pressed = false;
        if (event->button() == Qt::LeftButton && m_window)
            m_window->toggleMaximized();
        event->accept();
    }

private:
    WindowManagerControls *m_window;
    QPointF m_pressAt;
    bool m_pressed = false;
};

} // namespace

// The product mark and name, centred over the bar; the pointer passes through to the bar.
class TitleBarNameMark final : public QWidget {
public:
    explicit TitleBarNameMark(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("titleBar.name"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("Kestrevan"));
    }
    QSize sizeHint() const override
    {
        // At zoom 1 this is 10.56 for the mark, 4 for the gap and 86.4 for the name: 100.96,
        // rounded up to 101 px so that the name is not cut off. paintEvent lays the parts out with
        // the same sums, so change both together.
        const double w = zoomed(kMarkHeight * kMarkAspect) + zoomed(kNameGap) + zoomed(kNameHeight * kNameAspect);
        return {int(std::ceil(w)), int(std::ceil(zoomed(kMarkHeight)))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        const QRectF mark(0, mid - zoomed(kMarkHeight) / 2, zoomed(kMarkHeight * kMarkAspect), zoomed(kMarkHeight));
        SvgIcon::paint(painter, mark, kMarkIcon, titleBarStyle().wordmark);
        const QRectF name(mark.right() + zoomed(kNameGap), mid - zoomed(kNameHeight) / 2,
                          zoomed(kNameHeight * kNameAspect), zoomed(kNameHeight));
        SvgIcon::paint(painter, name, kNameIcon, titleBarStyle().wordmark);
    }
};

double TitleBar::heightFor(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0)
        return kHeight;
    // Rounds in physical pixels, then converts back: a ratio of 1.1 gives 35.2, rounded to 35, and
    // 35 / 1.1 is about 31.82 design pixels. A ratio of 1.25 gives exactly 40 and stays at 32.
    return std::round(kHeight * ratio) / ratio;
}

TitleBar::TitleBar(TitleBarServices services, QWidget *parent)
    : QWidget(parent),
      m_history(services.history)
{
    setObjectName(QStringLiteral("titleBar"));
    // paintEvent fills the whole rectangle, so Qt need not clear the background first. Leaving
    // part of the bar unpainted would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    WindowManagerControls *controls = services.window;
    m_drag = new DragRegion(controls, this);

    QPointer<TitleBar> self(this);
    m_close = new TitleBarButton(windowButton(TitleBarGlyph::close, QStringLiteral("Close"), QStringLiteral("titleBar.close"),
                                              [self] {
                                                  // The window's own close: the root view's quit sequence takes it.
                                                  if (self)
                                                      self->window()->close();
                                              },
                                              titleBarStyle().closeHover),
                                 this);
    m_minimize = new TitleBarButton(windowButton(TitleBarGlyph::minimize, QStringLiteral("Minimize"),
                                                 QStringLiteral("titleBar.minimize"),
                                                 [controls] {
                                                     // The lambda holds the plain pointer, so the
                                                     // controls must live as long as the button; the
                                                     // check covers just a bar built without them.
                                                     if (controls)
                                                         controls->minimize();
                                                 }),
                                    this);
    m_maximize = new TitleBarButton(windowButton(TitleBarGlyph::maximize, QStringLiteral("Maximize"),
                                                 QStringLiteral("titleBar.maximize"),
                                                 [controls] {
                                                     if (controls)
                                                         controls->toggleMaximized();
                                                 }),
                                    this);
    // Back and forward start without an action and are therefore disabled; rebuildNavigation()
    // below fills it in from the history.
    m_back = new TitleBarButton(navButton(TitleBarGlyph::back, QStringLiteral("Back"), QStringLiteral("titleBar.back")), this);
    m_forward = new TitleBarButton(
        navButton(TitleBarGlyph::forward, QStringLiteral("Forward"), QStringLiteral("titleBar.forward")), this);
    m_coach = new TitleBarCoachIcon(std::move(services.coach), this);
    m_update = new TitleBarUpdateIcon(std::move(services.updates), this);
    m_name = new TitleBarNameMark(this);

    if (m_history) {
        connect(m_history, &NavigationHistory::changed, this, &TitleBar::onHistoryChanged);
        m_listening = true;
    }
    // Needs both navigation buttons to exist. The counter is then reset, so rebuildCount() leaves
    // out this first build and counts those caused by history changes.
    rebuildNavigation();
    m_rebuilds = 0;
    UiScale::follow(this, [this] {
        updateGeometry();
        arrange();
    });
}

TitleBar::~TitleBar() = default;

QWidget *TitleBar::nameMark() const
{
    return m_name;
}

QSize TitleBar::sizeHint() const
{
    // The width is 76 + 2 × 40 + 8 = 164 design pixels; the status icons, the drag area and the
    // centred name are not counted.
    return {zoomedPx(kWindowButtonsWidth + 2 * kNavWidth + kEndSpace), zoomedPx(kHeight)};
}

void TitleBar::onHistoryChanged()
{
    // Several changes within one turn of the event loop rebuild the bar once, after it.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QPointer<TitleBar> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before the rebuild, so a history change raised while it runs schedules
            // another one instead of being lost.
            self->m_rebuildScheduled = false;
            self->rebuildNavigation();
        },
        Qt::QueuedConnection);
}

void TitleBar::rebuildNavigation()
{
    ++m_rebuilds;
    // The button actions capture this guarded pointer rather than the bar, and check it again on
    // each press, since the history may be destroyed between two rebuilds.
    QPointer<NavigationHistory> history = m_history;
    // Starting from the current options keeps the glyph, tooltip, key and sizes. An empty
    // onPressed is what disables the button when there is nowhere to go.
    TitleBarButtonOptions back = m_back->options();
    back.onPressed = history && history->canGoBack() ? std::function<void()>([history] {
        if (history)
            history->goBack();
    })
                                                     : std::function<void()>();
    m_back->setOptions(std::move(back));
    TitleBarButtonOptions forward = m_forward->options();
    forward.onPressed = history && history->canGoForward() ? std::function<void()>([history] {
        if (history)
            history->goForward();
    })
                                                           : std::function<void()>();
    m_forward->setOptions(std::move(forward));
}

void TitleBar::syncMaximizeButton()
{
    // Reads the state from the window instead of toggling a flag, so the glyph is also right after
    // the system or a double click changed it.
    const bool maximized = window() && window()->isMaximized();
    TitleBarButtonOptions o = m_maximize->options();
    o.glyph = maximized ? TitleBarGlyph::restore : TitleBarGlyph::maximize;
    o.tooltip = maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize");
    m_maximize->setOptions(std::move(o));
}

void TitleBar::watchWindow()
{
    QWidget *top = window();
    // Show events repeat, so an unchanged window returns early. When the bar has moved to another
    // window, the filter comes off the old one first; otherwise that window's state changes would
    // keep arriving here.
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    // A bar without a parent is its own window and installs no filter on itself.
    if (top && top != this)
        top->installEventFilter(this);
    syncMaximizeButton();
}

bool TitleBar::event(QEvent *event)
{
    // ParentChange reports a new direct parent. Show also catches the case where an ancestor was
    // moved into another window, which sends the bar no ParentChange.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    // The status icons grew or shrank.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    // The window's event is only observed: the result comes from the base class, so the window
    // still handles it.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        syncMaximizeButton();
    return QWidget::eventFilter(watched, event);
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(tokens::surfaceChrome));
}

void TitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TitleBar::arrange()
{
    const int h = height();
    // Centres a widget vertically at its size hint and returns its right edge, which is where the
    // next one starts.
    auto place = [h](QWidget *w, int x) {
        const QSize s = w->sizeHint();
        w->setGeometry(x, (h - s.height()) / 2, s.width(), s.height());
        return x + s.width();
    };
    // The window buttons fill the first 76 px, close first.
    const int buttonsWidth = zoomedPx(kWindowButtonsWidth);
    // At zoom 1 the three 24 px buttons take 72 of the 76 px, which leaves a 4 px margin on the
    // left: close is at 4, minimise at 28, maximise at 52.
    int x = buttonsWidth - 3 * zoomedPx(kWindowButtonWidth);
    x = place(m_close, x);
    x = place(m_minimize, x);
    place(m_maximize, x);
    x = buttonsWidth;
    x = place(m_back, x);
    x = place(m_forward, x);

    // The right side is laid out from the edge inwards: end space, update icon, coach icon. The
    // drag area gets what remains between there and the forward button, and shrinks to 0 in a
    // narrow window.
    int right = width() - zoomedPx(kEndSpace);
    const QSize updateSize = m_update->sizeHint();
    right -= updateSize.width();
    m_update->setGeometry(right, (h - updateSize.height()) / 2, updateSize.width(), updateSize.height());
    const QSize coachSize = m_coach->sizeHint();
    right -= coachSize.width();
    m_coach->setGeometry(right, (h - coachSize.height()) / 2, coachSize.width(), coachSize.height());
    m_drag->setGeometry(x, 0, std::max(0, right - x), h);

    const QSize name = m_name->sizeHint();
    m_name->setGeometry((width() - name.width()) / 2, (h - name.height()) / 2, name.width(), name.height());
    // The name overlaps the drag area and has to be painted above it; being transparent for the
    // mouse, it does not block dragging.
    m_name->raise();
}

// ---- WindowChrome

WindowChrome::WindowChrome(QWidget *child, TitleBar *titleBar, QWidget *parent)
    : QWidget(parent), m_child(child), m_titleBar(titleBar)
{
    setObjectName(QStringLiteral("windowChrome"));
    // Reparenting makes the chrome the owner of the content. It is kept in a guarded pointer
    // because it may still be deleted earlier.
    if (m_child)
        m_child->setParent(this);
    // The bar's animations tick only while the application's tickers run.
    auto *mode = LifecycleTickerMode::app(m_titleBar, this);
    mode->setObjectName(QStringLiteral("windowChrome.tickerMode"));
    UiScale::follow(this, [this] { arrange(); });
}

WindowChrome *WindowChrome::of(const QWidget *widget)
{
    // The search starts at the parent, so a chrome passed in does not find itself; with nested
    // chromes the nearest one wins.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *chrome = qobject_cast<WindowChrome *>(w))
            return chrome;
    return nullptr;
}

double WindowChrome::barHeight() const
{
    const double zoom = UiScale::instance().zoom();
    // The ratio is physical to design pixels, and the final factor turns design into logical
    // pixels. With a device ratio of 1.25 and zoom 1.1, the ratio is 1.375, the height 32 design
    // or 35.2 logical pixels, which is exactly 44 physical ones.
    return TitleBar::heightFor(devicePixelRatioF() * zoom) * zoom;
}

void WindowChrome::paintEvent(QPaintEvent *)
{
    // The strip reaches one physical pixel below the bar, over the seam.
    const double dpr = devicePixelRatioF();
    const double strip = barHeight() + (dpr > 0 ? 1.0 / dpr : 1.0);
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), strip), QColor::fromRgba(tokens::surfaceChrome));
}

void WindowChrome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool WindowChrome::event(QEvent *event)
{
    // Moving to another screen can change the device pixel ratio, and with it the bar height,
    // without any resize event.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show)
        arrange();
    return QWidget::event(event);
}

void WindowChrome::arrange()
{
    // Widget geometry takes whole logical pixels, so 35.2 becomes 35. The strip from paintEvent
    // reaches 35.2 + 0.8 = 36 at a device ratio of 1.25 and so covers the rounding gap.
    const int bar = int(std::lround(barHeight()));
    // The bar may sit inside a wrapper widget instead of directly in the chrome; then the wrapper
    // is what has to be placed.
    if (QWidget *holder = m_titleBar->parentWidget(); holder && holder != this)
        holder->setGeometry(0, 0, width(), bar);
    else
        m_titleBar->setGeometry(0, 0, width(), bar);
    if (m_child)
        m_child->setGeometry(0, bar, width(), std::max(0, height() - bar));
    // The strip depends on ratio and zoom, so it must be repainted even if no geometry changed.
    update();
}

} // namespace kestrevan
