#pragma once

#include <QList>
#include <QString>

namespace kestrevan {

struct PgaV3KeyItem;

// Where the key item timeline puts its icons and marks. Pure functions.
class DebriefKeyItemLayout {
public:
    DebriefKeyItemLayout() = delete;

    static constexpr double kSlotWidth = 48;
    static constexpr double kInset = kSlotWidth / 2;
    static constexpr double kMinDistance = 54;

    // "mm:ss" with minutes not wrapped into hours; seconds never negative.
    static QString fmt(qint64 seconds);
    // "FIRST @ 01:05 · LAST @ 45:12"; empty without items.
    static QString summary(const QList<PgaV3KeyItem> &items);
    // The left edges of the icons of `times` (ascending) on an axis of `axisLength`: each as close
    // to its time as the 54 px spacing allows, never past either end of the axis.
    static QList<double> positions(const QList<qint64> &times, qint64 matchLength, double axisLength);
    // The axis length at strip width `width`; none when nothing is drawn.
    static std::optional<double> axisLength(double width, qint64 matchLength);
    // The marker minutes a match of `matchLength` seconds shows: 10 when longer than 600 s, and 30
    // when longer than 1800 s.
    static QList<int> markerMinutes(qint64 matchLength);
};

} // namespace kestrevan
