#pragma once

#include "core/utils/section_scroll_analytics.h"

#include <QPointer>

class QAbstractScrollArea;
class QWidget;

namespace kestrevan {

// The vertical scroll position of a scroll area, for SectionScrollAnalyticsHandler. One per
// scroll area (a child of it), so asking twice gives the same position.
class ScrollAreaPosition final : public ScrollPosition {
    Q_OBJECT

public:
    static ScrollAreaPosition *of(QAbstractScrollArea *area);

    std::optional<double> pixels() const override;
    std::optional<double> minScrollExtent() const override;
    std::optional<double> maxScrollExtent() const override;

private:
    explicit ScrollAreaPosition(QAbstractScrollArea *area);

    QPointer<QAbstractScrollArea> m_area;
};

// A screen's widget as the handler's view context: section boxes are measured from its top edge
// (from the viewport's top edge when the screen itself scrolls inside a scroll area), the window's
// height bounds what counts as visible, and the nearest scroll area above it is its scroll
// position.
class WidgetScrollViewContext final : public ScrollViewContext {
    Q_OBJECT

public:
    // Becomes a child of `screen`.
    explicit WidgetScrollViewContext(QWidget *screen);

    double windowHeight() const override;
    std::optional<SectionBox> boxOf(const QObject *view) const override;
    ScrollPosition *nearestScrollPosition() const override;

private:
    QAbstractScrollArea *enclosingScrollArea() const;

    QPointer<QWidget> m_screen;
};

} // namespace kestrevan
