#pragma once

#include "presentation/widgets/common/arranged.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace kestrevan {

// One part of a Debrief column: a widget, the gap above it, and how wide it may get.
struct DebriefStackItem {
    QPointer<QWidget> widget;
    double gapAbove = 0;
    double maxWidth = 0; // 0: the whole width
};

// A column of parts placed top to bottom at `width`, from `top`; returns the bottom. Missing
// widgets take no room and no gap.
int placeDebriefStack(const QList<DebriefStackItem> &items, int left, int top, int width, bool apply);

// `widgets` side by side in equal widths `gap` apart across `width`, all `height` tall.
void placeDebriefRow(const QList<QWidget *> &widgets, double gap, int width, int height);

// A plain column of parts: the Debrief's texts and cards, stacked with their gaps.
class DebriefStack final : public Arranged<QWidget> {
public:
    explicit DebriefStack(QList<DebriefStackItem> items, QWidget *parent = nullptr);

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QList<DebriefStackItem> m_items;
};

} // namespace kestrevan
