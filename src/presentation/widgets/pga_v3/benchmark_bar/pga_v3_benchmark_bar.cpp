/*
 * Shows one stat against its benchmark: label and caption on the left, a track with fill and mark
 * in the middle, value and change badge on the right. New data enters through setStat(), which
 * blends the fill to the new tone's colour and has applyTexts() rewrite the texts and rebuild the
 * badge. New data, zoom changes and resizes all end in placeChildren(), which positions the
 * children by hand. Entering the row starts a delay that leads to the tooltip; leaving or hiding
 * the row stops the delay and hides the tooltip.
 */
#include "presentation/widgets/pga_v3/benchmark_bar/pga_v3_benchmark_bar.h"

#include "core/theme/argb.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kPgaBenchCaptionGap = 1;
constexpr double kPgaBenchBadgeGap = 4;
constexpr double kPgaBenchTooltipGap = 6;

const PgaV3BenchmarkBarStyle &pgaBenchStyle()
{
    return pgaV3KitStyle().benchmarkBar;
}

TextStyle pgaBenchLabelStyle()
{
    return pgaV3Face(fonts::kRajdhani, UiScale::instance().scaleText(10), 600, pgaBenchStyle().label);
}

TextStyle pgaBenchCaptionStyle()
{
    return PgaV3TextStyles::number({.color = pgaBenchStyle().caption, .size = 9});
}

TextStyle pgaBenchTooltipStyle()
{
    return PgaV3TextStyles::number({.size = 10});
}

} // namespace

// Both ends of the colour blend start out equal, so the bar appears in its tone's colour at once;
// only setStat() moves them apart.
PgaV3BenchmarkBar::PgaV3BenchmarkBar(const PgaV3BenchmarkStat &stat, QWidget *parent)
    : QWidget(parent), m_stat(stat),
      m_label(new DisplayText({}, pgaBenchLabelStyle, Qt::AlignLeft, 2, this)),
      m_caption(new DisplayText({}, pgaBenchCaptionStyle, Qt::AlignLeft, 2, this)),
      m_value(new DisplayText({}, [] { return PgaV3TextStyles::number(); }, Qt::AlignRight, 1, this)),
      m_fill(new PgaV3ColorBlock(kFillName, pgaBenchStyle().fillFor(stat.tone), pgaBenchStyle().radius, this)),
      m_mark(new PgaV3ColorBlock(QStringLiteral("pga-bench-mark"), pgaBenchStyle().mark, pgaBenchStyle().radius, this)),
      m_colorFrom(pgaBenchStyle().fillFor(stat.tone)), m_colorTo(m_colorFrom), m_colorMix({}, 1.0),
      m_tooltipDelay(new Timer(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_caption->setObjectName(kCaptionName);
    m_value->setObjectName(kValueName);
    // Keeps the mark above the fill, so a fill reaching past the middle does not cover it.
    m_mark->raise();
    m_colorMix.setOnUpdate([this] { m_fill->setColor(fillColor()); });
    m_tooltipDelay->setSingleShot(true);
    m_tooltipDelay->setInterval(kTooltipDelay);
    connect(m_tooltipDelay, &Timer::timeout, this, &PgaV3BenchmarkBar::showTooltip);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        // A zoom change need not alter this widget's size, and then no resize event would come to
        // move the children.
        placeChildren();
    });
    // Creates the badge, which the height and placement code uses without a null check, so this
    // must run before anyone asks for a size.
    applyTexts();
}

PgaV3BenchmarkBar::~PgaV3BenchmarkBar()
{
    // Deleting null does nothing, so a bar that never showed a tooltip needs no check.
    delete m_tooltip.data();
}

void PgaV3BenchmarkBar::setStat(const PgaV3BenchmarkStat &stat)
{
    // Read before the blend's ends change. This is the colour on screen, possibly halfway through
    // a blend, and starting the next blend from it avoids a jump.
    const QRgb shown = fillColor();
    m_stat = stat;
    const QRgb target = pgaBenchStyle().fillFor(stat.tone);
    // With an unchanged target a running blend simply goes on and is not restarted.
    if (target != m_colorTo) {
        m_colorFrom = shown;
        m_colorTo = target;
        m_colorMix.start(0, 1, kColorChange);
    }
    applyTexts();
    // An open tooltip is refilled and placed again at once; a hidden one gets its new lines when
    // it is next shown.
    if (tooltip())
        showTooltip();
}

QString PgaV3BenchmarkBar::valueText(double v) const
{
    // Percentages keep one decimal, other stats none.
    const QString text = PgaV3Format::fmtNum(v, m_stat.isPercent ? 1 : 0, true);
    return m_stat.isPercent ? text + QLatin1Char('%') : text;
}

QString PgaV3BenchmarkBar::deltaText() const
{
    // Value minus benchmark, whichever direction is better: 48 against 50 passes on -2 even where
    // lower is better. Good or bad is told by the tone, not by the sign.
    const QString text = PgaV3Format::fmtDelta(m_stat.value - m_stat.benchmark, m_stat.isPercent ? 1 : 0, true);
    return m_stat.isPercent ? text + QLatin1Char('%') : text;
}

QString PgaV3BenchmarkBar::captionText() const
{
    return QStringLiteral("vs ") + valueText(m_stat.benchmark);
}

QStringList PgaV3BenchmarkBar::tooltipLines() const
{
    // These lines also make up the accessible name, so the row reads the same with and without the
    // tooltip.
    return {m_stat.label.toUpper(), QStringLiteral("You: ") + valueText(m_stat.value),
            QStringLiteral("Benchmark: ") + valueText(m_stat.benchmark), QStringLiteral("Δ: ") + deltaText()};
}

double PgaV3BenchmarkBar::fillFraction() const
{
    return PgaV3Format::benchFill(m_stat.value, m_stat.benchmark, m_stat.higherIsBetter);
}

QRgb PgaV3BenchmarkBar::fillColor() const
{
    return argb::lerpColor(m_colorFrom, m_colorTo, m_colorMix.value());
}

PgaV3TipCard *PgaV3BenchmarkBar::tooltip() const
{
    // Null also for a tooltip that exists but is hidden, so callers can use it as a test for being
    // on screen.
    return m_tooltip && m_tooltip->isVisible() ? m_tooltip.data() : nullptr;
}

void PgaV3BenchmarkBar::applyTexts()
{
    m_label->setText(m_stat.label.toUpper());
    m_caption->setText(captionText());
    m_value->setText(valueText(m_stat.value));
    // A badge cannot change its text or tone, so each new stat gets a new one. The pointer dangles
    // until the next statement; nothing may read it in between.
    delete m_badge;
    m_badge = new PgaV3DeltaBadge(deltaText(), m_stat.tone, this);
    // A child created after its parent became visible stays hidden until shown.
    m_badge->show();
    setAccessibleName(tooltipLines().join(QLatin1Char('\n')));
    updateGeometry();
    placeChildren();
}

// The width is ignored because the label column is equally wide at any row width.
int PgaV3BenchmarkBar::labelBlockHeight(int) const
{
    const int w = zoomedPx(kLabelWidth);
    return pgaV3HeightFor(m_label, w) + zoomedPx(kPgaBenchCaptionGap) + pgaV3HeightFor(m_caption, w);
}

int PgaV3BenchmarkBar::valueBlockHeight() const
{
    return pgaV3HeightFor(m_value, zoomedPx(kValueWidth)) + zoomedPx(kPgaBenchBadgeGap) + m_badge->sizeHint().height();
}

QSize PgaV3BenchmarkBar::sizeHint() const
{
    // The preferred width grants the track 160 px at zoom 1; the minimum below leaves that out, so
    // the track may shrink to nothing while both text columns stay whole.
    const int width = zoomedPx(kLabelWidth + kLabelGap + 160 + kValueGap + kValueWidth);
    return {width, heightForWidth(width)};
}

QSize PgaV3BenchmarkBar::minimumSizeHint() const
{
    const int width = zoomedPx(kLabelWidth + kLabelGap + kValueGap + kValueWidth);
    return {width, heightForWidth(width)};
}

int PgaV3BenchmarkBar::heightForWidth(int width) const
{
    // The mark sticks out above and below the track, so its overhang counts twice; otherwise a low
    // row would cut its ends.
    const int bar = zoomedPx(kBarHeight + 2 * kMarkOverhang);
    return std::max({labelBlockHeight(width), valueBlockHeight(), bar});
}

QRectF PgaV3BenchmarkBar::trackRect() const
{
    const double left = zoomedPx(kLabelWidth) + zoomedPx(kLabelGap);
    const double right = width() - zoomedPx(kValueWidth) - zoomedPx(kValueGap);
    const double h = zoomed(kBarHeight);
    // The top is rounded to a whole pixel: a 7 px track in a 40 px row would start at 16.5 and
    // goes to 17. In a row too narrow for its columns the width stops at 0.
    return {left, std::round((height() - h) / 2), std::max(0.0, right - left), h};
}

void PgaV3BenchmarkBar::placeChildren()
{
    const int labelWidth = zoomedPx(kLabelWidth);
    // Label and caption are centred as one block, not each on its own.
    int y = (height() - labelBlockHeight(width())) / 2;
    const int labelHeight = pgaV3HeightFor(m_label, labelWidth);
    m_label->setGeometry(0, y, labelWidth, labelHeight);
    y += labelHeight + zoomedPx(kPgaBenchCaptionGap);
    m_caption->setGeometry(0, y, labelWidth, pgaV3HeightFor(m_caption, labelWidth));

    const QRectF track = trackRect();
    // Whole pixels: a fraction of 0.4 on a 161 px track gives 64.4, so 64.
    const double fillWidth = std::round(fillFraction() * track.width());
    m_fill->setGeometry(QRectF(track.left(), track.top(), fillWidth, track.height()).toRect());
    // Less than half a pixel rounds to 0, and the fill is then hidden.
    m_fill->setVisible(fillWidth > 0);
    const double markWidth = zoomed(kMarkWidth);
    // The mark sits on the middle of the track whatever the values are. The aligned rectangle
    // grows outwards to whole pixels, so a thin mark cannot round away: 99.5 to 101.5 becomes 99
    // to 102.
    m_mark->setGeometry(QRectF(track.center().x() - markWidth / 2, track.top() - zoomed(kMarkOverhang), markWidth,
                               track.height() + 2 * zoomed(kMarkOverhang))
                            .toAlignedRect());

    const int valueWidth = zoomedPx(kValueWidth);
    const int valueLeft = width() - valueWidth;
    y = (height() - valueBlockHeight()) / 2;
    const int valueHeight = pgaV3HeightFor(m_value, valueWidth);
    m_value->setGeometry(valueLeft, y, valueWidth, valueHeight);
    y += valueHeight + zoomedPx(kPgaBenchBadgeGap);
    const QSize badge = m_badge->sizeHint();
    // Flush with the right edge at its own width, so a longer change grows to the left.
    m_badge->setGeometry(width() - badge.width(), y, badge.width(), badge.height());
}

void PgaV3BenchmarkBar::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void PgaV3BenchmarkBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(pgaBenchStyle().track));
    const double r = zoomed(pgaBenchStyle().radius);
    // Only the track is painted here; fill and mark are children and so appear on top of it.
    painter.drawRoundedRect(trackRect(), r, r);
}

void PgaV3BenchmarkBar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_tooltip || !m_tooltip->isVisible())
        m_tooltipDelay->start();
}

void PgaV3BenchmarkBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hideTooltip();
}

void PgaV3BenchmarkBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A bar that disappears under the pointer must not leave a tooltip or a pending delay behind.
    hideTooltip();
}

void PgaV3BenchmarkBar::showTooltip()
{
    // Created on first use and then kept, so bars that are not hovered carry no tooltip.
    if (!m_tooltip)
        m_tooltip = new PgaV3TipCard(this);
    QList<PgaV3TipCard::Row> rows;
    for (const QString &line : tooltipLines())
        rows.append({line, pgaBenchTooltipStyle(), std::nullopt, 0});
    m_tooltip->setRows(rows);
    // Below the row, centred on it, kept inside the window; above it when there is no room below.
    const QSize size = m_tooltip->sizeFor();
    const QWidget *host = window();
    // The position is worked out relative to this row, so the window's edges have to be expressed
    // from the row's origin.
    const QPoint origin = mapTo(host, QPoint(0, 0));
    double left = (width() - size.width()) / 2.0;
    // A 300 px row at x 700 in a 1000 px window centres a 340 px tip at -20; the right limit is
    // 1000 - 700 - 340 = -40, so the tip ends at the window's edge. The max() keeps the upper
    // bound from falling below the lower one, which std::clamp() forbids, and a tip wider than the
    // window starts at its left edge.
    left = std::clamp(left, -double(origin.x()), std::max(-double(origin.x()), host->width() - origin.x() - double(size.width())));
    double top = height() + zoomed(kPgaBenchTooltipGap);
    if (origin.y() + top + size.height() > host->height())
        top = -zoomed(kPgaBenchTooltipGap) - size.height();
    m_tooltip->showOver(QRectF(QPointF(left, top), QSizeF(size)));
}

void PgaV3BenchmarkBar::hideTooltip()
{
    // Stopped even when no tooltip is up, or a delay still running would open one after the
    // pointer has left.
    m_tooltipDelay->stop();
    if (m_tooltip)
        m_tooltip->hide();
}

} // namespace kestrevan
