#pragma once

#include "core/theme/perf_skin_styles.h"
#include "core/theme/text_style.h"
#include "data/models/role_insights/role_insights_enums.h"

#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace kestrevan {

class DisplayText;
class KestrevanMark;

// The product-score card: "KESTREVAN SCORE" with the match count, the mark and the average
// score counting up, a meter in the score's band colour with the caption and the band's name,
// and the change tag when there is one to show; the mark again as a faint watermark cut by the
// right edge. Below 420 px wide the card is narrow (smaller mark and score), below 180 px high
// short.
class OverallScoreCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kNarrowWidth = 420;
    static constexpr double kShortHeight = 180;
    static constexpr double kWatermarkSize = 190;
    static constexpr double kWatermarkOpacity = 0.06;
    static constexpr double kBandGap = 8;
    static constexpr double kBandWrapGap = 4;

    OverallScoreCard(double score, int matchCount, const QString &deltaText, std::optional<bool> deltaUp,
                     bool showDelta, QWidget *parent = nullptr);

    // 190, or when narrow the available height within 0 … 190 (190 when it is not finite).
    static double watermarkSizeFor(bool narrow, double availableHeight);
    // Below 4 an area to improve, below 7 inconsistent, else a strength; not a number is inconsistent.
    static RiVerdict bandFor(double score);
    static QString bandLabel(RiVerdict band);
    static PerfTone bandTone(RiVerdict band);

    double score() const { return m_score; }
    int matchCount() const { return m_matchCount; }
    bool isNarrow() const { return m_narrow; }
    bool isShort() const { return m_short; }
    // Whether the band's name sits under the caption rather than beside it.
    bool isBandWrapped() const { return m_bandWrapped; }
    QString captionText() const;
    double watermarkSize() const;
    KestrevanMark *heroMark() const { return m_heroMark; }
    // The faint mark, "score-watermark": its box is the mark of `watermarkSize`.
    QWidget *watermark() const { return m_watermark; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *topRow();
    QWidget *heroRow();
    QWidget *meterBlock();
    QWidget *deltaTag();
    // The text's width on one line in `style`, at the current text scale.
    static double textWidth(const QString &text, const TextStyle &style);
    void relayout();
    void placeBand();
    void placeWatermark();

    double m_score;
    int m_matchCount;
    QString m_deltaText;
    std::optional<bool> m_deltaUp;
    bool m_showDelta;
    bool m_narrow = false;
    bool m_short = false;
    bool m_bandWrapped = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_hero = nullptr;
    KestrevanMark *m_heroMark = nullptr;
    QWidget *m_watermark = nullptr;
    QGridLayout *m_captionGrid = nullptr;
    DisplayText *m_caption = nullptr;
    DisplayText *m_band = nullptr;
};

} // namespace kestrevan
