#pragma once

#include "core/theme/text_style.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "presentation/widgets/motion_aids/hover_intent.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class DisplayText;
class PgaV3TipCard;

// The player's late deaths on a time axis: a marker per death on a track, each death's time in
// one of two lanes (under or over the track), the start, middle and end times below, and a hover
// card per marker. Hover changes are applied one event-loop turn late, all those of one turn in
// one change, so moving from one marker to the next moves the card at once without a flicker.
// Keys: "bb-time-<i>" on the labels, "bb-marker-<i>" on the markers' hover boxes, "bb-hover-card".
class PhaseBuybackTimeline : public QWidget, public HoverIntentOf<std::optional<int>> {
    Q_OBJECT

public:
    static constexpr double kHoverBox = 18;
    static constexpr double kMarkerSize = 10;
    static constexpr double kTrackToLabel = 20;
    static constexpr double kLaneLift = 2;
    static constexpr double kAxisGap = 6;

    // The track area at one width. Qt clips a child to its parent, so the track keeps half a hover
    // box (9 px) clear at each end of the view and the end markers show whole: `xs` are along the
    // track, which starts at `left` in the view and is `width` long.
    struct Track {
        double left = 0;
        double width = 0;
        QList<double> xs;
        QList<std::optional<int>> lanes;
        QList<double> labelWidths;
        // The tallest label.
        double labelHeight = 0;
        // The room above the track for lane 1: H + 2 when a label is there, else 0.
        double lift = 0;
        double centerY() const { return lift + 9; }
        double height() const { return labelHeight + lift + 20; }
        // The left edge of label `i` along the track; its top is 0 in lane 1 and lift + 20 in lane 0.
        QList<double> labelLefts;
    };

    PhaseBuybackTimeline(QList<DeathLog> deaths, qint64 startSeconds, qint64 durationSeconds,
                         QWidget *parent = nullptr);
    ~PhaseBuybackTimeline() override;

    const QList<DeathLog> &deaths() const { return m_deaths; }
    Track trackFor(int width) const;
    // The start, middle and end ticks.
    QStringList axisTexts() const;
    // The card over the hovered marker, while it shows.
    PgaV3TipCard *hoverCard() const;
    // The visible area measured at the last hover, in that hover box's coordinates.
    std::optional<QRectF> measuredBounds() const { return m_bounds; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hoverApplied() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void enter(int index, QPointF corner);
    void exit(int index);
    void setHover(std::optional<int> index);
    std::optional<QRectF> measureBounds(QPointF corner) const;
    static TextStyle timeStyle();
    static TextStyle axisStyle();
    QString axis(double seconds) const;
    double span() const;
    void showCard();
    void measureLabels();

    QList<DeathLog> m_deaths;
    qint64 m_start;
    qint64 m_duration;
    QList<QWidget *> m_boxes;
    QList<DisplayText *> m_labels;
    QList<double> m_labelWidths;
    double m_labelHeight = 0;
    QPointer<PgaV3TipCard> m_card;
    std::optional<QRectF> m_bounds;
};

} // namespace kestrevan
