/*
 * Lays out and paints a framed panel: a heading, the score with an optional note beside it, a
 * label and a stack of bars. All geometry comes from place(): heightForWidth() takes the height
 * from it, while resizeEvent() hands its rectangles to the children and stores the score line for
 * paintEvent(). The panel itself paints just the frame and the score; the rest are child widgets.
 * Anything new in the panel therefore has to enter place() first, or the reported height and the
 * real layout drift apart.
 */
#include "presentation/widgets/pga_v3/atoms/pga_v3_benchmark_panel.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

TextStyle pgaV3ScoreStyle()
{
    // Tabular figures give the digits one common width, so scores with the same number of digits
    // take up the same room.
    return pgaV3Face(fonts::kRajdhani, UiScale::instance().scaleText(43), 700, pgaV3KitStyle().atoms.textPrimary)
        .withTabularFigures();
}

TextStyle pgaV3ScoreSuffixStyle()
{
    return PgaV3TextStyles::number({.color = pgaV3KitStyle().atoms.textMuted, .size = 15});
}

} // namespace

PgaV3BenchmarkPanel::PgaV3BenchmarkPanel(double score, const QString &scoringNote, const QString &barsLabel,
                                         const QList<QWidget *> &bars, QWidget *parent)
    : QWidget(parent), m_scoreText(PgaV3Format::fmtNum(score, 2, false)), m_heading(new PgaV3Label(kHeading, this)),
      m_barsLabel(new PgaV3Label(barsLabel, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A note of nothing but spaces counts as none: m_note stays null and the score has its row to
    // itself.
    const QString note = scoringNote.trimmed();
    if (!note.isEmpty())
        m_note = new PgaV3InfoBox(kNoteTitle, note, this);
    for (QWidget *bar : bars) {
        if (!bar)
            continue;
        // setParent() hides a widget even if it was visible before, hence the show() that follows.
        bar->setParent(this);
        bar->show();
        // Held as guarded pointers, since a bar may be deleted from elsewhere during the panel's
        // life; loops over the list skip the entries that became null.
        m_bars.append(bar);
    }
    setAccessibleName(kHeading + QLatin1Char(' ') + m_scoreText + QStringLiteral(" of 10"));
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QList<QWidget *> PgaV3BenchmarkPanel::bars() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &bar : m_bars) {
        if (bar)
            out.append(bar);
    }
    return out;
}

double PgaV3BenchmarkPanel::scoreLineWidth() const
{
    return TextPainter::width(pgaV3ScoreStyle(), m_scoreText) + TextPainter::width(pgaV3ScoreSuffixStyle(), kSuffix);
}

double PgaV3BenchmarkPanel::scoreLineHeight() const
{
    return std::max(pgaV3ScoreStyle().lineHeight(), pgaV3ScoreSuffixStyle().lineHeight());
}

PgaV3BenchmarkPanel::Placement PgaV3BenchmarkPanel::place(int width) const
{
    Placement p;
    const int inset = zoomedPx(kInset);
    // Clamped, so a panel narrower than its two insets gives its children a width of 0 and not a
    // negative one.
    const int inner = std::max(0, width - 2 * inset);
    int y = inset;
    p.heading = QRect(inset, y, inner, pgaV3HeightFor(m_heading, inner));
    // QRect::bottom() is the last row inside, so the + 1 leads to the first free one: a 14 px
    // heading at y 16 has its bottom at 29, and with a gap of 4 the score starts at 34.
    y = p.heading.bottom() + 1 + zoomedPx(kScoreGap);

    const double lineWidth = std::min<double>(scoreLineWidth(), inner);
    double rowHeight = scoreLineHeight();
    if (m_note) {
        // The note takes what the score leaves over. At zoom 1 and width 560 the inner width is
        // 528; a score line of 120 puts the note at 16 + 120 + 14 = 150, with 16 + 528 - 150 = 394
        // px for it.
        const int noteLeft = inset + static_cast<int>(std::ceil(lineWidth)) + zoomedPx(kNoteGap);
        const int noteWidth = std::max(0, inset + inner - noteLeft);
        p.note = QRect(noteLeft, y, noteWidth, pgaV3HeightFor(m_note, noteWidth));
        rowHeight = std::max<double>(rowHeight, p.note.height());
    }
    p.scoreLine = QRectF(inset, y, lineWidth, scoreLineHeight());
    // The taller of score and note decides where the bars' label starts, so a long note pushes the
    // bars down.
    y += static_cast<int>(std::ceil(rowHeight)) + zoomedPx(kBarsGap);

    p.barsLabel = QRect(inset, y, inner, pgaV3HeightFor(m_barsLabel, inner));
    y = p.barsLabel.bottom() + 1 + zoomedPx(kBarsLabelGap);
    bool first = true;
    for (const QPointer<QWidget> &bar : m_bars) {
        if (!bar)
            continue;
        // The gap goes before each bar but the first living one, so a deleted bar leaves no double
        // gap behind.
        if (!first)
            y += zoomedPx(kBarSpacing);
        first = false;
        p.bars.append(QRect(inset, y, inner, pgaV3HeightFor(bar, inner)));
        y = p.bars.last().bottom() + 1;
    }
    p.height = y + inset;
    return p;
}

QSize PgaV3BenchmarkPanel::sizeHint() const
{
    const int width = zoomedPx(560);
    return {width, heightForWidth(width)};
}

int PgaV3BenchmarkPanel::heightForWidth(int width) const
{
    return place(width).height;
}

void PgaV3BenchmarkPanel::resizeEvent(QResizeEvent *)
{
    const Placement p = place(width());
    m_heading->setGeometry(p.heading);
    if (m_note)
        m_note->setGeometry(p.note);
    m_barsLabel->setGeometry(p.barsLabel);
    qsizetype i = 0;
    // The index moves on for living bars only, matching place(), which adds no rectangle for a
    // deleted one.
    for (const QPointer<QWidget> &bar : std::as_const(m_bars)) {
        if (bar)
            bar->setGeometry(p.bars.value(i++));
    }
    m_scoreLine = p.scoreLine;
}

void PgaV3BenchmarkPanel::paintEvent(QPaintEvent *)
{
    const PgaV3SurfaceStyle &st = pgaV3KitStyle().surface;
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.fill, st.border, st.radius);
    painter.setClipRect(rect());
    // The score and its suffix share one baseline.
    const TextStyle score = pgaV3ScoreStyle();
    const TextStyle suffix = pgaV3ScoreSuffixStyle();
    const QFontMetricsF metrics(score.font());
    const double lineBox = m_scoreLine.height();
    // Centres the score's ascent plus descent in the line box, then goes down by the ascent. With
    // a box of 60, an ascent of 40 and a descent of 12 the baseline lies 4 + 40 = 44 below the
    // top.
    const double baseline =
        m_scoreLine.top() + (lineBox - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    TextPainter::drawAtBaseline(painter, QPointF(m_scoreLine.left(), baseline), m_scoreText, score);
    // The suffix starts right where the score ends; the visible gap comes from the spaces at the
    // start of kSuffix.
    TextPainter::drawAtBaseline(painter,
                                QPointF(m_scoreLine.left() + TextPainter::width(score, m_scoreText), baseline), kSuffix,
                                suffix);
}

} // namespace kestrevan
