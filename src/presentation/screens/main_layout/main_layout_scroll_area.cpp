/*
 * Scrolls the routed page in a column at least as high as the viewport and remembers an offset for
 * each screen name. Resizes, scale changes and layout requests lead to relayout(), and extent
 * queries and jumps run it first so that they work on the current height. The scroll bar holds the
 * position, and its changes are recorded under the current screen unless setCurrentScreen() is
 * making them. A touchpad pull at the top calls the pull handler.
 */
#include "presentation/screens/main_layout/main_layout_scroll_area.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/motion/single_child_host.h"
#include "presentation/widgets/motion_aids/scroll_animator.h"
#include "presentation/widgets/motion_aids/smooth_wheel_scroll.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// The page being shown: the shell's navigators keep every page they have shown, and a stack
// measures as its tallest page, so the measure goes down to the current one.
QWidget *currentLeaf(QWidget *widget)
{
    while (widget) {
        if (auto *stack = qobject_cast<QStackedWidget *>(widget)) {
            widget = stack->currentWidget();
            continue;
        }
        // A host without padding adds nothing around its stack, so the walk goes through it; one
        // with padding is measured itself, so that the padding counts.
        auto *host = qobject_cast<SingleChildHost *>(widget);
        if (host && host->padding().isNull() && qobject_cast<QStackedWidget *>(host->child())) {
            widget = host->child();
            continue;
        }
        break;
    }
    return widget;
}

// The scrolled widget: it hears its page's hint changes and asks the area to measure again.
class ContentColumn final : public QWidget {
public:
    explicit ContentColumn(MainLayoutScrollArea *area) : m_area(area) {}

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            m_area->relayout();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::surfacePage)); }

private:
    MainLayoutScrollArea *m_area;
};

} // namespace

// With 120 units scaled to 120 px the gutter is 104; a very small scale stops at 0 instead of
// going negative.
double MainLayoutScrollArea::pageGutter()
{
    return std::max(0.0, UiScale::instance().scaleWidth(120) - 16);
}

MainLayoutScrollArea::MainLayoutScrollArea(QWidget *page, QWidget *parent)
    : QScrollArea(parent), m_page(page), m_column(new ContentColumn(this))
{
    setObjectName(QStringLiteral("mainLayoutContent"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    if (page)
        page->setParent(m_column);
    setWidget(m_column);
    m_column->setAutoFillBackground(false); // it paints the page colour itself
    new SmoothWheelScroll(this);
    // After the smooth scroll's filter, so this one sees the wheel first (it never takes it).
    viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MainLayoutScrollArea::onOffsetChanged);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &MainLayoutScrollArea::relayout);
    relayout();
}

MainLayoutScrollArea::~MainLayoutScrollArea()
{
    // The viewport outlives this part of the object; its last events must not reach us.
    viewport()->removeEventFilter(this);
}

// In a viewport of 1000 by 600 with a gutter of 104, the page is 1000 - 208 = 792 wide. If the
// page shown wants a height of 1400, the column takes it and can scroll by 800; a page wanting 300
// is stretched to 600.
void MainLayoutScrollArea::relayout()
{
    const QSize area = viewport()->size();
    const int gutter = int(std::lround(pageGutter()));
    const int pageWidth = std::max(0, area.width() - 2 * gutter);
    int height = area.height();
    if (QWidget *leaf = currentLeaf(m_page))
        height = std::max(height, preferredHeight(leaf, pageWidth));
    if (m_column->size() != QSize(area.width(), height))
        m_column->resize(area.width(), height);
    if (m_page)
        m_page->setGeometry(gutter, 0, pageWidth, height);
}

void MainLayoutScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void MainLayoutScrollArea::setCurrentScreen(const QString &name, bool clampShortfall)
{
    if (!m_known.contains(name))
        m_known.append(name);
    m_current = name;
    // Raised before maxScrollExtent(), whose relayout may shorten the range and move the bar: a
    // clipped value must not be stored over the saved one.
    m_switching = true;
    const double saved = m_offsets.value(name, 0);
    const double max = maxScrollExtent();
    // With 900 saved and an extent of 400 the view goes to 400, or to 0 when clampShortfall is
    // false; the saved 900 stays in m_offsets either way.
    double target = saved;
    if (saved > max)
        target = clampShortfall ? max : 0;
    ScrollAnimator::of(this)->jumpTo(target);
    verticalScrollBar()->setValue(int(std::lround(target)));
    m_switching = false;
}

void MainLayoutScrollArea::onOffsetChanged(int value)
{
    if (m_switching || m_current.isEmpty())
        return;
    m_offsets.insert(m_current, value);
}

double MainLayoutScrollArea::offset() const
{
    return verticalScrollBar()->value();
}

double MainLayoutScrollArea::maxScrollExtent()
{
    relayout();
    return std::max(0, m_column->height() - viewport()->height());
}

// The relayout comes first so that a page that has just grown can take the offset. Unlike in a
// switch, m_switching is down, so the new position is recorded.
void MainLayoutScrollArea::jumpTo(double offset)
{
    relayout();
    ScrollAnimator::of(this)->jumpTo(offset);
}

bool MainLayoutScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Wheel)
        onWheel(static_cast<QWheelEvent *>(event));
    return QScrollArea::eventFilter(watched, event);
}

// Adds up the downward travel of one touchpad gesture and calls the handler when it reaches
// kPullDistance. m_pullFired then blocks a second call within the gesture, even if the travel
// starts again from zero.
bool MainLayoutScrollArea::onWheel(QWheelEvent *event)
{
    // Only a touchpad gesture pulls; a mouse wheel at the top just stays there.
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::NoScrollPhase) {
        m_pulled = 0;
        m_pullFired = false;
    }
    if (!m_onPull || event->phase() == Qt::NoScrollPhase || event->pixelDelta().isNull())
        return false;
    if (event->phase() == Qt::ScrollEnd) {
        m_pulled = 0;
        m_pullFired = false;
        return false;
    }
    const double down = event->pixelDelta().y();
    // Scrolled content or a move the other way restarts the count, so only an unbroken pull at the
    // top adds up.
    if (offset() > 0 || down <= 0) {
        m_pulled = 0;
        return false;
    }
    m_pulled += down;
    if (!m_pullFired && m_pulled >= kPullDistance) {
        m_pullFired = true;
        m_onPull();
    }
    return false;
}

} // namespace kestrevan
