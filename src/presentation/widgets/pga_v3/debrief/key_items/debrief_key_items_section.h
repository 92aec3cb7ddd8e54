#pragma once

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class DisplayText;
class PgaV3ItemTile;

// When each key item was completed, on an axis over the whole match with marks at 10 and 30
// minutes. Icons never overlap and stay as close as they can to their time.
class DebriefKeyItemTimeline final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kStripHeight = 86;
    static constexpr double kLabelWidth = 32;
    static constexpr double kMarkerTop = 14;
    static constexpr double kMarkerHeight = 60;
    static constexpr double kTickTop = 41;
    static constexpr double kTickHeight = 7;
    static constexpr double kBaselineTop = 44;
    static constexpr double kIconTop = 20;
    static constexpr double kTimeTop = 72;

    DebriefKeyItemTimeline(QList<PgaV3KeyItem> items, qint64 matchLength, QWidget *parent = nullptr);

    // Whether anything is drawn at the current width.
    bool drawsTimeline() const;
    // The icons' left edges on the axis (0 = the axis start), in time order; empty when nothing
    // is drawn.
    QList<double> positions() const;
    QList<PgaV3ItemTile *> tiles() const;
    // Where the marker of `minute` stands in this widget.
    double markerX(int minute) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTiles();

    QList<PgaV3KeyItem> m_items;
    qint64 m_matchLength;
    QList<QPointer<PgaV3ItemTile>> m_tiles;
};

// The key items part of the Debrief hero: a rule, "KEY ITEMS · n" with the first and last
// purchase times, and the timeline in a bordered box.
class DebriefKeyItemsSection final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kRuleGap = 18;
    static constexpr double kHeaderGap = 14;
    static constexpr double kBoxPadding = 12;

    DebriefKeyItemsSection(QList<PgaV3KeyItem> items, qint64 matchLength, QWidget *parent = nullptr);

    QString title() const;
    QString summary() const;
    DebriefKeyItemTimeline *timeline() const { return m_timeline; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_title;
    DisplayText *m_summary;
    DebriefKeyItemTimeline *m_timeline;
    mutable QRect m_box;
};

} // namespace kestrevan
