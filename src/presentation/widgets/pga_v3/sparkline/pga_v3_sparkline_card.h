#pragma once

#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/sparkline/pga_v3_sparkline_painter.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class DisplayText;
class PgaV3DeltaBadge;
class PgaV3Label;
class PgaV3TipCard;

// One economy series of a match as a small area chart against the benchmark's dashed line: the
// final value, its change against the benchmark, time labels, a legend, and a read-out of the
// sample under the pointer.
class PgaV3SparklineCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 16;
    static constexpr double kValueGap = 8;
    static constexpr double kChartGap = 10;
    static constexpr double kChartHeight = 80;
    static constexpr double kAxisGap = 6;
    static constexpr double kLegendGap = 4;
    static constexpr double kBadgeGap = 6;
    static constexpr double kHoverCardWidth = 96;
    static constexpr double kHoverCardDrop = 12;
    static inline const QString kStart = QStringLiteral("00:00");
    static inline const QString kYou = QStringLiteral("YOU");

    PgaV3SparklineCard(const QString &title, const QList<double> &series,
                       const QList<std::optional<double>> &benchmarkSeries, const QString &benchmarkLabel,
                       const QString &endLabel, QWidget *parent = nullptr);
    ~PgaV3SparklineCard() override;

    // The final value against the last present benchmark value, in percent; 0 without a
    // reference.
    static double changeFor(const QList<double> &series, const QList<std::optional<double>> &benchmarkSeries);
    // Beyond ±2 % is up or down; a change that is not a number is flat.
    static PgaV3Tone toneFor(double change);
    // The sample nearest to `x` in a chart `width` wide (halves away from zero).
    static int hoverIndexFor(double x, double width, qsizetype n);
    // The read-out's box in chart coordinates: 96 wide, 12 px below the pointer, its left edge kept
    // at 0 or more and its right edge inside the chart (a narrow chart moves it left of 0).
    static QRectF hoverCardRect(double hoverX, double hoverY, double chartWidth, double cardHeight);

    double change() const { return m_change; }
    PgaV3Tone tone() const { return m_tone; }
    QString badgeText() const;
    QString valueText() const;
    std::optional<int> hoverIndex() const { return m_hoverIndex; }
    std::optional<QPointF> hoverPoint() const;
    PgaV3SparklineChart *chart() const { return m_chart; }
    // The read-out while it is shown.
    PgaV3TipCard *hoverCard() const;
    // The read-out's rows for sample `i`.
    QStringList hoverTexts(int i) const;

    // Pointer at `pos` in chart coordinates / pointer gone.
    void hoverAt(QPointF pos);
    void clearHover();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Placement {
        QRect title;
        QRect badge;
        QRectF value;
        QRect chart;
        QRectF axis;
        QRectF legend;
        QRect benchmarkLabel;
        int height = 0;
    };
    Placement place(int width) const;
    void rebuildHover();

    QString m_title;
    QList<double> m_series;
    QList<std::optional<double>> m_benchmark;
    QString m_benchmarkLabel;
    QString m_endLabel;
    double m_change = 0;
    PgaV3Tone m_tone = PgaV3Tone::flat;
    PgaV3Label *m_titleLabel = nullptr;
    PgaV3DeltaBadge *m_badge = nullptr;
    PgaV3SparklineChart *m_chart = nullptr;
    DisplayText *m_legendLabel = nullptr;
    std::optional<int> m_hoverIndex;
    std::optional<double> m_hoverX;
    std::optional<double> m_hoverY;
    QPointer<PgaV3TipCard> m_hoverCard;
    Placement m_placed;
};

} // namespace kestrevan
