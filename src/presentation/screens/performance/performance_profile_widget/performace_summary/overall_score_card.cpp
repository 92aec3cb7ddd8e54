/*
 * Draws the score card as two layers, a hand-placed watermark and a content column above it, and
 * adapts both to the widget's size and the UI scale. The constructor builds the rows from the
 * score and match count; after that resizeEvent() and the UiScale callback both run relayout(),
 * which works out the narrow and short states, swaps the hero row, moves the band name and places
 * the watermark. bandFor() sorts the score into a band, from which the label and colours follow.
 * relayout() uses the hero row, caption, band name and watermark without null checks, so they must
 * exist before it first runs.
 */
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/perf_meter.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/display/score_delta_tag.h"
#include "presentation/widgets/motion/count_up_text.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const QString kScoreCardEyebrow = QStringLiteral("KESTREVAN SCORE");

// Where the baseline of one line of `style` sits below the top of its line box.
double scoreCardBaseline(const TextStyle &style)
{
    // The glyphs are centred in the line box, with half the spare height above the ascent. For a
    // line height of 40, ascent 24 and descent 8 the baseline is at (40 - 32) / 2 + 24 = 28.
    const QFontMetricsF metrics(style.font());
    return (style.lineHeight() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
}

// The faint mark behind the content; it paints the mark to its own box and takes no pointer.
class ScoreCardWatermark final : public QWidget {
public:
    explicit ScoreCardWatermark(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("score-watermark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(OverallScoreCard::kWatermarkOpacity);
        KestrevanMark::paint(painter, rect(), tokens::textStrong, false);
    }
};

} // namespace

OverallScoreCard::OverallScoreCard(double score, int matchCount, const QString &deltaText,
                                   std::optional<bool> deltaUp, bool showDelta, QWidget *parent)
    : QWidget(parent), m_score(score), m_matchCount(matchCount), m_deltaText(deltaText), m_deltaUp(deltaUp),
      m_showDelta(showDelta)
{
    // Created before the content and therefore stacked below it. It is in no layout, so
    // placeWatermark() has to set its geometry.
    m_watermark = new ScoreCardWatermark(this);

    auto *content = new QWidget(this);
    m_column = new QVBoxLayout(content);
    setZoomedMargins(m_column, QMargins(20, 16, 20, 16));
    m_column->setSpacing(0);
    m_column->addWidget(topRow());
    m_column->addStretch(1);
    m_hero = heroRow();
    m_column->addWidget(m_hero, 0, Qt::AlignLeft);
    m_column->addStretch(1);
    m_column->addWidget(meterBlock());
    // m_deltaUp is tested here for having a value, not for being true, so a fall gets its tag too.
    // deltaTag() dereferences it and must stay behind this test.
    if (m_showDelta && m_deltaUp) {
        m_column->addStretch(1);
        m_column->addWidget(deltaTag(), 0, Qt::AlignLeft);
    }
    auto *layers = new QVBoxLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(content);
    UiScale::follow(this, [this] { relayout(); });
}

// Works in unzoomed pixels; placeWatermark() applies the zoom. A narrow card 150 high gives 150
// and one 300 high gives 190, while a wide card 150 high keeps the full 190.
double OverallScoreCard::watermarkSizeFor(bool narrow, double availableHeight)
{
    if (!narrow || !std::isfinite(availableHeight))
        return kWatermarkSize;
    return std::clamp(availableHeight, 0.0, kWatermarkSize);
}

// NaN is caught first because both comparisons would be false for it and it would end up as a
// strength. The limits belong to the band above them: 3.99 is an area to improve, 4 and 6.99 are
// inconsistent, 7 is a strength.
RiVerdict OverallScoreCard::bandFor(double score)
{
    if (std::isnan(score))
        return RiVerdict::inconsistent;
    if (score < 4)
        return RiVerdict::areaToImprove;
    return score < 7 ? RiVerdict::inconsistent : RiVerdict::strength;
}

// The switch has no default, so a compiler can warn when a band is added without a label; the
// empty string is left for a value outside the enumerators.
QString OverallScoreCard::bandLabel(RiVerdict band)
{
    switch (band) {
    case RiVerdict::strength:
        return QStringLiteral("STRENGTH");
    case RiVerdict::inconsistent:
        return QStringLiteral("INCONSISTENT");
    case RiVerdict::areaToImprove:
        return QStringLiteral("AREA TO IMPROVE");
    }
    return {};
}

PerfTone OverallScoreCard::bandTone(RiVerdict band)
{
    switch (band) {
    case RiVerdict::strength:
        return PerfTone::radiant;
    case RiVerdict::inconsistent:
        return PerfTone::warn;
    case RiVerdict::areaToImprove:
        return PerfTone::dire;
    }
    return PerfTone::warn;
}

// Falls back to a wording without a number under the same condition that makes topRow() leave out
// its count: 12 gives "Average across 12 matches", 0 "Average across analysed matches".
QString OverallScoreCard::captionText() const
{
    if (m_matchCount < 1)
        return QStringLiteral("Average across analysed matches");
    return QStringLiteral("Average across %1 matches").arg(m_matchCount);
}

double OverallScoreCard::textWidth(const QString &text, const TextStyle &style)
{
    return TextPainter::width(style, text);
}

QWidget *OverallScoreCard::topRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *eyebrow = new DisplayText(kScoreCardEyebrow, [] { return DsType::eyebrow(tokens::accent); }, Qt::AlignLeft, 1);
    eyebrow->setObjectName(QStringLiteral("score-eyebrow"));
    // The eyebrow takes the spare width, which pushes the count to the right edge.
    layout->addWidget(eyebrow, 1);
    if (m_matchCount > 0) {
        addZoomedSpacing(layout, 12);
        auto *count = new DisplayText(QStringLiteral("%1 MATCHES").arg(m_matchCount),
                                      [] { return DsType::eyebrow().withTabularFigures(); }, Qt::AlignRight, 1);
        count->setObjectName(QStringLiteral("score-matches"));
        layout->addWidget(count);
    }
    return row;
}

// Reads m_narrow for the sizes of mark and score, so relayout() must set the flag before calling
// this. Each call points m_heroMark at a new mark, and a pointer taken earlier from heroMark()
// must not be kept across a rebuild.
QWidget *OverallScoreCard::heroRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_heroMark = new KestrevanMark(m_narrow ? 24 : 28, tokens::textStrong, false);
    layout->addWidget(m_heroMark, 0, Qt::AlignVCenter);
    addZoomedSpacing(layout, 10);

    CountUpTextOptions options;
    options.decimals = 2;
    options.duration = CountUpText::kDuration;
    options.style = m_narrow ? DsType::score() : DsType::scoreDisplay();
    auto *number = new CountUpText(m_score, options);
    number->setObjectName(QStringLiteral("score-number"));
    layout->addWidget(number, 0, Qt::AlignTop);
    addZoomedSpacing(layout, 6);

    // "/ 10" on the score's baseline.
    const TextStyle small = DsType::smallTabular().withColor(tokens::textMuted);
    auto *outOf = new DisplayText(QStringLiteral("/ 10"), [small] { return small; }, Qt::AlignLeft, 1);
    auto *outOfBox = new QWidget;
    auto *outOfLayout = new QVBoxLayout(outOfBox);
    // Both texts are aligned to the top, so the small one is pushed down by the difference of the
    // baselines: 40 for the score and 14 for the small style give a margin of 26. The max keeps
    // the margin from going negative. options.style was set above, so it can be dereferenced.
    const double drop = std::max(0.0, scoreCardBaseline(*options.style) - scoreCardBaseline(small));
    outOfLayout->setContentsMargins(0, static_cast<int>(std::round(drop)), 0, 0);
    outOfLayout->addWidget(outOf);
    layout->addWidget(outOfBox, 0, Qt::AlignTop);
    return row;
}

QWidget *OverallScoreCard::meterBlock()
{
    // The band is worked out once, so the meter, the label's words and the label's colour agree.
    const RiVerdict band = bandFor(m_score);
    const QRgb color = perfToneColor(bandTone(band));
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PerfMeterOptions meter;
    // The score runs to 10 and the meter wants a share: 7.25 becomes 0.725.
    meter.value = m_score / 10.0;
    meter.color = color;
    meter.height = 4;
    meter.ticks = {0.0, 0.5, 1.0};
    auto *bar = new PerfMeter(meter);
    bar->setObjectName(QStringLiteral("score-meter"));
    column->addWidget(bar);
    addZoomedSpacing(column, 6);

    m_caption = new DisplayText(captionText(), [] { return DsType::small(); }, Qt::AlignLeft, 1);
    m_caption->setObjectName(QStringLiteral("score-caption"));
    m_band = new DisplayText(bandLabel(band), [color] { return DsType::eyebrow(color); }, Qt::AlignLeft, 1);
    m_band->setObjectName(QStringLiteral("score-band"));
    m_band->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_captionGrid = new QGridLayout;
    m_captionGrid->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_captionGrid);
    // Fills the grid, so the caption, the band name and the grid must all have been created by
    // now.
    placeBand();
    return block;
}

QWidget *OverallScoreCard::deltaTag()
{
    auto *tag = new ScoreDeltaTag(m_deltaText, *m_deltaUp);
    tag->setObjectName(QStringLiteral("score-delta-tag"));
    return tag;
}

void OverallScoreCard::placeBand()
{
    // Takes both labels out so they can move to other cells; the widgets themselves live on. On
    // the first call, from meterBlock(), neither is in the grid yet and the removal does nothing.
    m_captionGrid->removeWidget(m_caption);
    m_captionGrid->removeWidget(m_band);
    m_captionGrid->setHorizontalSpacing(zoomedPx(kBandGap));
    m_captionGrid->setVerticalSpacing(zoomedPx(kBandWrapGap));
    if (m_bandWrapped) {
        m_captionGrid->addWidget(m_caption, 0, 0, 1, 2);
        m_captionGrid->addWidget(m_band, 1, 0, 1, 2, Qt::AlignLeft);
        m_captionGrid->setColumnStretch(0, 1);
        m_captionGrid->setColumnStretch(1, 0);
    } else {
        m_captionGrid->addWidget(m_caption, 0, 0);
        m_captionGrid->addWidget(m_band, 0, 1);
        m_captionGrid->setColumnStretch(0, 1);
        m_captionGrid->setColumnStretch(1, 0);
    }
}

void OverallScoreCard::relayout()
{
    // Dividing by the zoom keeps the limits in design pixels: at zoom 1.5 a card 600 px wide
    // counts as 400 and is narrow.
    const double zoom = UiScale::instance().zoom();
    const bool narrow = width() / zoom < kNarrowWidth;
    m_short = height() / zoom < kShortHeight;
    // The row is rebuilt only when the state flips. replaceWidget() hands back the old layout
    // item, which the caller must delete, but leaves the old widget alive; it is hidden at once
    // and deleted later from the event loop.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        QWidget *hero = heroRow();
        m_hero->hide();
        delete m_column->replaceWidget(m_hero, hero);
        m_hero->deleteLater();
        m_hero = hero;
    }
    bool wrapped = false;
    // A short card has no height for a second line and stays unwrapped. The 20 repeats the
    // column's side margin and must change with it. At zoom 1 a 360 px card has 320 available: a
    // caption of 230, the gap of 8 and a band name of 100 make 338, so the name wraps.
    if (m_narrow && !m_short) {
        const double available = width() - zoomed(20) * 2;
        wrapped = textWidth(m_caption->text(), m_caption->style()) + zoomed(kBandGap) +
                      textWidth(m_band->text(), m_band->style()) >
                  available;
    }
    if (wrapped != m_bandWrapped) {
        m_bandWrapped = wrapped;
        placeBand();
    }
    // Needed on each pass, since the position depends on the exact size, and only after m_narrow
    // is up to date, because watermarkSize() reads it.
    placeWatermark();
}

double OverallScoreCard::watermarkSize() const
{
    return watermarkSizeFor(m_narrow, height() / UiScale::instance().zoom());
}

void OverallScoreCard::placeWatermark()
{
    const double size = zoomed(watermarkSize());
    const QSizeF box = KestrevanMark::boxFor(size);
    // A slot 0.88 × size wide reaching 0.308 × size past the right edge; the mark is centred in it.
    const double slotLeft = width() - KestrevanMark::kAspect * size + 0.308 * size;
    // Negative when the mark is taller than the card; the parent then clips it equally above and
    // below.
    const double top = (height() - box.height()) / 2;
    // Rounds outwards to whole pixels, so the widget is never smaller than the mark's box.
    m_watermark->setGeometry(QRectF(QPointF(slotLeft, top), box).toAlignedRect());
    m_watermark->lower();
}

QSize OverallScoreCard::sizeHint() const
{
    return {zoomedPx(640), zoomedPx(200)};
}

void OverallScoreCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OverallScoreCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = zoomed(2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(tokens::surfaceRaised));
    painter.drawRoundedRect(rect(), radius, radius);
    painter.setPen(QPen(QColor::fromRgba(tokens::border), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px pen on the edge pixels, which keeps the border sharp
    // and wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace kestrevan
