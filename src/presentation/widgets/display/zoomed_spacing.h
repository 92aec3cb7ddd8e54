#pragma once

#include <QList>
#include <QObject>

class QBoxLayout;
class QSpacerItem;

namespace kestrevan {

// Fixed gaps of a box layout in logical pixels at zoom 1, re-sized whenever the UI zoom or the
// scaler's units change. Owned by the widget whose layout holds the gaps.
class ZoomedSpacing final : public QObject {
    Q_OBJECT

public:
    enum class Unit { Zoom, Width, Height };

    explicit ZoomedSpacing(QObject *owner);

    // Adds a gap of `design` to `layout` (along its direction) and keeps it sized.
    void add(QBoxLayout *layout, double design, Unit unit = Unit::Zoom);
    // The gap's size now.
    static int pixels(double design, Unit unit);

private:
    struct Gap {
        QBoxLayout *layout;
        QSpacerItem *item;
        double design;
        Unit unit;
        bool vertical;
    };
    void apply();

    QList<Gap> m_gaps;
};

} // namespace kestrevan
