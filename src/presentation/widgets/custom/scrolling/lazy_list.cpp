/*
 * Shows a column of widgets that a callback creates on demand, and carries the scroll position
 * over between lists that share a key. Changes of count, options, size, zoom or offset lead to
 * relayout(), which builds what is within reach, stacks the items and sizes the content. The size
 * methods only measure what is already built and estimate the rest, so asking for a size creates
 * nothing. An offset taken from the process-wide store waits in m_pendingOffset until relayout()
 * finds a scroll range to apply it in.
 */
#include "presentation/widgets/custom/scrolling/lazy_list.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/custom/scrolling/table_scroll_bar.h"

#include <QEvent>
#include <QHash>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace kestrevan {

namespace {

QHash<QString, int> &storedOffsets()
{
    // One map for the whole process, so an offset outlives the list that stored it.
    static QHash<QString, int> offsets;
    return offsets;
}

} // namespace

LazyList::LazyList(Builder builder, LazyListOptions options, QWidget *parent)
    : QScrollArea(parent), m_builder(std::move(builder)), m_options(std::move(options)), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // relayout() sets the content's size itself, from the stacked items.
    setWidgetResizable(false);
    setVerticalScrollBar(new TableScrollBar(Qt::Vertical));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setWidget(m_content);
    // The scroll area paints its widget in the window colour; the page shows through instead.
    m_content->setAutoFillBackground(false);
    // An item whose hints change asks its parent, the content, to lay out again.
    m_content->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyList::onScrolled);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        relayout();
    });
    restoreOffset();
    applyOptions();
}

void LazyList::setOptions(LazyListOptions options)
{
    // Compared before the move below overwrites the old key.
    const bool newKey = options.storageKey != m_options.storageKey;
    m_options = std::move(options);
    if (newKey)
        restoreOffset();
    applyOptions();
}

void LazyList::restoreOffset()
{
    // Only notes the offset. The bar may have no range yet, and setting the value now would clamp
    // it to 0.
    if (!m_options.storageKey.isEmpty() && storedOffsets().contains(m_options.storageKey))
        m_pendingOffset = storedOffsets().value(m_options.storageKey);
}

void LazyList::applyOptions()
{
    setVerticalScrollBarPolicy(isBounded() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // m_options already holds the new options here, so onScrolled() sees an unbounded list and
    // this return to the top does not overwrite the stored offset.
    if (!isBounded())
        verticalScrollBar()->setValue(0);
    updateGeometry();
    relayout();
}

void LazyList::setCount(int count)
{
    count = std::max(0, count);
    // QPointer does not own its widget, so shrinking the vector alone would leave the dropped
    // items alive inside the content.
    for (int i = count; i < int(m_items.size()); ++i)
        delete m_items[size_t(i)].data();
    m_items.resize(size_t(count));
    updateGeometry();
    relayout();
}

void LazyList::invalidate(int index)
{
    if (index < 0 || index >= count())
        return;
    delete m_items[size_t(index)].data();
    m_items[size_t(index)] = nullptr;
    // An item still within reach is built again by this very call.
    relayout();
}

int LazyList::builtCount() const
{
    // An item deleted from elsewhere turns null by itself and counts as not built, so relayout()
    // makes it again once it is within reach.
    return int(std::count_if(m_items.begin(), m_items.end(), [](const QPointer<QWidget> &item) { return !item.isNull(); }));
}

QWidget *LazyList::builtItem(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].data() : nullptr;
}

bool LazyList::canScroll() const
{
    return isBounded() && extentFor(itemWidthFor(width())) > zoomedPx(*m_options.maxHeight);
}

int LazyList::offset() const
{
    return verticalScrollBar()->value();
}

int LazyList::maxOffset() const
{
    return verticalScrollBar()->maximum();
}

void LazyList::setOffset(int offset)
{
    verticalScrollBar()->setValue(offset);
}

int LazyList::itemWidthFor(int listWidth) const
{
    const int bar = isBounded() ? verticalScrollBar()->width() : 0;
    // At zoom 1, a 300 px list with a 12 px bar and an end inset of 8 leaves 280 px. A list
    // narrower than bar and inset gives 0, not a negative width.
    return std::max(0, listWidth - bar - zoomedPx(m_options.endInset));
}

int LazyList::extentFor(int itemWidth) const
{
    int extent = 0;
    int built = 0;
    for (const QPointer<QWidget> &item : m_items) {
        if (!item)
            continue;
        extent += preferredHeight(item, itemWidth);
        ++built;
    }
    // With 3 of 10 items built and 100 px tall together, the average is 33 by integer division and
    // the extent 100 + 33 * 7 = 331. With none built it stays 0.
    if (built > 0)
        extent += (extent / built) * (count() - built);
    return extent;
}

int LazyList::heightForWidth(int width) const
{
    const int extent = extentFor(itemWidthFor(width));
    return isBounded() ? std::min(extent, zoomedPx(*m_options.maxHeight)) : extent;
}

QSize LazyList::sizeHint() const
{
    int widest = 0;
    for (const QPointer<QWidget> &item : m_items) {
        if (item)
            widest = std::max(widest, item->sizeHint().width());
    }
    const int bar = isBounded() ? verticalScrollBar()->sizeHint().width() : 0;
    const int width = widest + bar + zoomedPx(m_options.endInset);
    return {width, heightForWidth(width)};
}

QSize LazyList::minimumSizeHint() const
{
    return {0, 0};
}

void LazyList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void LazyList::wheelEvent(QWheelEvent *event)
{
    // A list that never scrolls leaves the wheel to the page around it.
    if (!isBounded()) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}

bool LazyList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        relayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void LazyList::relayout()
{
    // Resizing the content can move the bar's value, which comes back here through onScrolled();
    // the flag stops that nested pass while the items are being walked.
    if (m_laying)
        return;
    m_laying = true;
    const int itemWidth = itemWidthFor(width());
    // Everything that can be seen from the current offset, plus the room built in advance.
    const long long reach = isBounded() ? (long long)offset() + zoomedPx(*m_options.maxHeight) +
                                              zoomedPx(m_options.buildAhead)
                                        : std::numeric_limits<long long>::max();
    // An item is built when its top lies before the reach. At offset 100, with a height of 300 and
    // 50 ahead, the reach is 450: a top at 449 is built, one at 450 is not.
    int y = 0;
    int builtExtent = 0;
    int built = 0;
    for (int i = 0; i < count(); ++i) {
        QPointer<QWidget> &item = m_items[size_t(i)];
        if (!item && y < reach && m_builder) {
            item = m_builder(i);
            if (item) {
                // setParent() hides a widget, so show() has to come after it.
                item->setParent(m_content);
                item->show();
            }
        }
        int height = 0;
        if (item) {
            height = preferredHeight(item, itemWidth);
            item->setGeometry(0, y, itemWidth, height);
            builtExtent += height;
            ++built;
        } else {
            // Not built yet: as tall as the average of the items built so far.
            height = built > 0 ? builtExtent / built : 0;
        }
        y += height;
    }
    m_content->resize(std::max(0, width() - (isBounded() ? verticalScrollBar()->width() : 0)), y);
    // Waits for a range, then clamps: a stored 500 with a maximum of 320 becomes 320. The pending
    // offset and m_laying are cleared before setOffset(), because that call re-enters relayout()
    // through onScrolled() to build the items at the new position.
    if (m_pendingOffset && maxOffset() > 0) {
        const int restored = std::min(*m_pendingOffset, maxOffset());
        m_pendingOffset.reset();
        m_laying = false;
        setOffset(restored);
        return;
    }
    m_laying = false;
}

void LazyList::onScrolled(int value)
{
    if (!m_options.storageKey.isEmpty() && isBounded())
        storedOffsets().insert(m_options.storageKey, value);
    // The items at the new offset are built before listeners hear of it.
    relayout();
    emit offsetChanged(value);
}

void LazyList::resetStoredOffsetsForTesting()
{
    storedOffsets().clear();
}

} // namespace kestrevan
