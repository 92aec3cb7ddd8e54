#pragma once

#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace kestrevan {

class DisplayText;
class PgaV3ColorBlock;
class PgaV3DeltaBadge;
class PgaV3TipCard;
class Timer;

// One stat against its benchmark, as the caller judged it.
struct PgaV3BenchmarkStat {
    QString label;
    double value = 0;
    double benchmark = 0;
    PgaV3Tone tone = PgaV3Tone::flat;
    bool isPercent = false;
    bool higherIsBetter = true;
};

// A stat as a labelled bar whose fill reaches the middle mark when the player matches the
// benchmark: name and "vs" caption, the bar, the value and a delta badge; resting on it shows the
// exact numbers.
class PgaV3BenchmarkBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLabelWidth = 110;
    static constexpr double kLabelGap = 10;
    static constexpr double kBarHeight = 10;
    // The mark reaches this far above and below the bar.
    static constexpr double kMarkOverhang = 3;
    static constexpr double kMarkWidth = 2;
    static constexpr double kValueGap = 12;
    static constexpr double kValueWidth = 76;
    static constexpr std::chrono::milliseconds kColorChange{120};
    static constexpr std::chrono::milliseconds kTooltipDelay{80};
    static inline const QString kFillName = QStringLiteral("pga-bench-fill");
    static inline const QString kCaptionName = QStringLiteral("pga-bench-caption");
    static inline const QString kValueName = QStringLiteral("pga-bench-value");

    explicit PgaV3BenchmarkBar(const PgaV3BenchmarkStat &stat, QWidget *parent = nullptr);
    ~PgaV3BenchmarkBar() override;

    // A rebuilt stat: the fill's width follows at once, its colour over 120 ms.
    void setStat(const PgaV3BenchmarkStat &stat);
    const PgaV3BenchmarkStat &stat() const { return m_stat; }

    // The value text of `v`: one decimal and "%" for a percentage, else grouped whole numbers.
    QString valueText(double v) const;
    QString deltaText() const;
    QString captionText() const;
    // The four lines of the hover read-out.
    QStringList tooltipLines() const;
    double fillFraction() const;
    // The fill's colour as shown now (mid-change while it animates).
    QRgb fillColor() const;

    // The read-out while it is shown.
    PgaV3TipCard *tooltip() const;
    // The track in this widget's coordinates.
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTexts();
    void placeChildren();
    void showTooltip();
    void hideTooltip();
    int labelBlockHeight(int) const;
    int valueBlockHeight() const;

    PgaV3BenchmarkStat m_stat;
    DisplayText *m_label;
    DisplayText *m_caption;
    DisplayText *m_value;
    PgaV3DeltaBadge *m_badge = nullptr;
    PgaV3ColorBlock *m_fill;
    PgaV3ColorBlock *m_mark;
    QRgb m_colorFrom;
    QRgb m_colorTo;
    AnimationValue m_colorMix;
    Timer *m_tooltipDelay;
    QPointer<PgaV3TipCard> m_tooltip;
};

} // namespace kestrevan
