/*
 * Computes positions for widgets in columns and rows. `placeDebriefStack` serves for measuring and
 * for placing: with `apply` false it moves nothing yet returns the same bottom, which is how
 * `DebriefStack::arrange` can report a height first.
 */
#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"

#include "core/theme/ui_scale.h"

#include <cmath>

namespace kestrevan {

int placeDebriefStack(const QList<DebriefStackItem> &items, int left, int top, int width, bool apply)
{
    int y = top;
    bool first = true;
    for (const DebriefStackItem &item : items) {
        // A `QPointer` turns null when its widget is destroyed, so this also covers parts deleted
        // later.
        if (!item.widget)
            continue;
        // The first present part ignores its gap: heights 40 and 30 with a gap of 10 end 80 below
        // `top` at zoom 1.
        if (!first)
            y += zoomedPx(item.gapAbove);
        first = false;
        const int w = item.maxWidth > 0 ? std::min(width, zoomedPx(item.maxWidth)) : width;
        const int h = preferredHeight(item.widget, w);
        if (apply)
            item.widget->setGeometry(left, y, w, h);
        y += h;
    }
    return y;
}

void placeDebriefRow(const QList<QWidget *> &widgets, double gap, int width, int height)
{
    if (widgets.isEmpty())
        return;
    const int n = int(widgets.size());
    const int space = zoomedPx(gap);
    const double each = std::max(0, width - space * (n - 1)) / double(n);
    for (int i = 0; i < n; ++i) {
        // Both edges are rounded from exact positions, so errors do not add up: three widgets in
        // 101 with a gap of 5 get widths 30, 31 and 30 and end exactly at 101.
        const int left = int(std::lround(i * (each + space)));
        const int right = int(std::lround(i * (each + space) + each));
        widgets[i]->setGeometry(left, 0, right - left, height);
    }
}

DebriefStack::DebriefStack(QList<DebriefStackItem> items, QWidget *parent)
    : Arranged<QWidget>(parent), m_items(std::move(items))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const DebriefStackItem &item : m_items) {
        if (item.widget) {
            item.widget->setParent(this);
            item.widget->show();
        }
    }
}

int DebriefStack::preferredWidth() const
{
    int width = 0;
    for (const DebriefStackItem &item : m_items) {
        if (item.widget)
            width = std::max(width, item.widget->sizeHint().width());
    }
    return width;
}

int DebriefStack::arrange(int width, bool apply) const { return placeDebriefStack(m_items, 0, 0, width, apply); }

} // namespace kestrevan
