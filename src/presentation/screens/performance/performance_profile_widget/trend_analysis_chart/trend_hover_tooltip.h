#pragma once

#include "core/theme/trend_analysis_styles.h"
#include "core/trend_chart/trend_chart_rules.h"
#include "presentation/providers/pga_detail_provider.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

// What one point's tooltip says.
struct TrendHoverFields {
    // The metric's value, as the shortest text that reads back the same ("512.0", "7.25").
    QString value;
    // Match day and time, local.
    QString date;
    QString time;
    // "score" for the score metric, else the metric's label.
    QString label;
    // "Failed", "Pending", "Win" or "Loss".
    QString status;
    // The row has no product score: its analysis failed.
    bool failed = false;

    // The fields of `row` on `metric`, with the analysis status of its match when one is known.
    static TrendHoverFields of(const TrendRow &row, const QString &metric, const std::optional<PgaTrendStatus> &status);

    friend bool operator==(const TrendHoverFields &, const TrendHoverFields &) = default;
};

// The card shown over a hovered trend point. A failed point shows its date, time and "Failed",
// centred; any other point its value and label on the left and the date, time and status on the
// right. Each text keeps to one line and shrinks to fit its column rather than overflow.
class TrendAnalysisHoverTooltip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kColumnGap = 12;   // width units
    static constexpr double kStatusGap = 2;    // height units
    static constexpr double kLabelLineHeight = 1.5;

    explicit TrendAnalysisHoverTooltip(TrendHoverFields fields, QWidget *parent = nullptr);

    const TrendHoverFields &fields() const { return m_fields; }
    // Green for "win", red for "loss" (either case), white for anything else.
    static QRgb statusColor(const QString &status);

    // One line of the card: its text, style and box within the card.
    struct Line {
        QString text;
        TextStyle style;
        QRectF box;
        Qt::Alignment alignment;
    };
    // The card's lines laid out for `width`.
    QList<Line> linesFor(double width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrendHoverTooltipStyle m_style;
    TrendHoverFields m_fields;
};

} // namespace kestrevan
