#pragma once

#include "core/utils/pga_v3_format.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

class DisplayText;
class PgaV3ColorBlock;
class ScInfoTip;
class ScLabelWithTip;

// What a stat card shows: one of the player's stats against the benchmark of their rank.
struct ScStatCardInput {
    QString displayName;
    double value = 0;
    double benchmark = 0;
    PgaV3Tone tone = PgaV3Tone::flat;
    bool higherIsBetter = true;
    std::optional<QString> tooltip;
    QString caption;
};

// One benchmarked stat of the Overview: the name, the value "vs" the benchmark, a bar whose middle
// mark is the benchmark with the signed difference beside it, and the stat's caption.
class ScStatCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 14;
    static constexpr double kValueGap = 8;
    static constexpr double kVsGap = 8;
    static constexpr double kBarGap = 10;
    static constexpr double kBarHeight = 6;
    static constexpr double kMarkWidth = 1;
    static constexpr double kDeltaGap = 8;
    static constexpr double kCaptionGap = 8;
    static inline const QString kValueName = QStringLiteral("sc-stat-value");
    static inline const QString kFillName = QStringLiteral("sc-stat-fill");
    static inline const QString kDeltaName = QStringLiteral("sc-stat-delta");

    explicit ScStatCard(ScStatCardInput input, QWidget *parent = nullptr);

    // A whole number when there is no fractional part (42.0 is "42"), else two decimals.
    static QString valueText(double v);

    const ScStatCardInput &input() const { return m_input; }
    double fillFraction() const;
    QString deltaText() const;

    ScLabelWithTip *header() const { return m_header; }
    ScInfoTip *infoTip() const;
    DisplayText *valueLabel() const { return m_value; }
    DisplayText *benchmarkLabel() const { return m_vs; }
    DisplayText *deltaLabel() const { return m_delta; }
    DisplayText *captionLabel() const { return m_caption; }
    PgaV3ColorBlock *fill() const { return m_fill; }
    PgaV3ColorBlock *mark() const { return m_mark; }
    // The bar's track in this widget's coordinates.
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout {
        QRect header;
        QRect value;
        QRect vs;
        QRectF track;
        QRect delta;
        QRect caption;
        int height = 0;
    };
    Layout layoutFor(int width) const;
    void place();

    ScStatCardInput m_input;
    ScLabelWithTip *m_header;
    DisplayText *m_value;
    DisplayText *m_vs;
    PgaV3ColorBlock *m_fill;
    PgaV3ColorBlock *m_mark;
    DisplayText *m_delta;
    DisplayText *m_caption = nullptr;
};

} // namespace kestrevan
