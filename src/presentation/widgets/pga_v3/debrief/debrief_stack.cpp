#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"

#include "core/theme/ui_scale.h"

namespace kestrevan {

int placeDebriefStack(const QList<DebriefStackItem> &items, int left, int top, int width, bool apply)
{
    int y = top;
    bool first = true;
    for (const DebriefStackItem &item : items) {
        if (!item.widget)
            continue;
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
