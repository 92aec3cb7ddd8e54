#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

namespace kestrevan {

struct LazyListOptions {
    // Logical pixels at zoom 1. None: every item is built and the list is as tall as its items,
    // with no scroll bar. Otherwise the list is at most this tall, scrolls with an ever-visible
    // bar, and builds items only as they come within reach.
    std::optional<double> maxHeight{};
    // How far past the visible part items are built in advance.
    double buildAhead = 0;
    // Room left free at the end edge of every item.
    double endInset = 0;
    // Where the scroll offset is kept for the rest of the process: a new list with the same key
    // starts where the last one was left.
    QString storageKey{};
};

// A vertical list of items made on demand by a builder, each as wide as the list and as tall as
// it asks for at that width. Items are built in order and kept once built; the extent of the
// items not built yet is estimated from the average of those built.
class LazyList final : public QScrollArea {
    Q_OBJECT

public:
    // Makes item `index`; the list takes it over.
    using Builder = std::function<QWidget *(int index)>;

    explicit LazyList(Builder builder, LazyListOptions options = {}, QWidget *parent = nullptr);

    const LazyListOptions &options() const { return m_options; }
    void setOptions(LazyListOptions options);
    bool isBounded() const { return m_options.maxHeight.has_value(); }

    int count() const { return int(m_items.size()); }
    // Items at or past `count` are deleted; new ones are built when they come within reach.
    void setCount(int count);
    // Deletes item `index`, to be built again when next within reach.
    void invalidate(int index);
    // The items built now.
    int builtCount() const;
    QWidget *builtItem(int index) const;

    // Whether the items reach past the list's height, so that it scrolls.
    bool canScroll() const;
    int offset() const;
    int maxOffset() const;
    void setOffset(int offset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static void resetStoredOffsetsForTesting();

signals:
    // The scroll offset moved (scrolling, or the extent shrinking under it).
    void offsetChanged(int offset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyOptions();
    // Picks up the offset kept under the storage key, to be applied once the items reach it.
    void restoreOffset();
    void relayout();
    void onScrolled(int value);
    int itemWidthFor(int listWidth) const;
    // The items' whole extent at `itemWidth`: built items measured, the rest estimated.
    int extentFor(int itemWidth) const;

    Builder m_builder;
    LazyListOptions m_options;
    QWidget *m_content;
    std::vector<QPointer<QWidget>> m_items;
    std::optional<int> m_pendingOffset;
    bool m_laying = false;
};

} // namespace kestrevan
