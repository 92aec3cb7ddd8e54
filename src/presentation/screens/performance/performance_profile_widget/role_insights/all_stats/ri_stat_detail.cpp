/*
 * Builds the explanation of one stat, plus the small helpers that turn a stat's verdict, tags and
 * score into tones, colours and text. riStatDetail assembles the whole column from those helpers,
 * takes its two rubric texts by the stat's key, and adds the share bar and tick strip for a judged
 * stat. The bar and the strip take what they need from the stat when they are built, so a changed
 * stat needs new widgets. RiGradeInfo is the one part with behaviour of its own: a click puts a
 * popup on the window, and a timer or the icon's destructor removes it.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/ri_stat_detail.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/perf_type.h"
#include "core/theme/ri_web_styles.h"
#include "core/utils/timer.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Caps the line length of the measures paragraph.
constexpr double kRiTextMax = 560;
// Stands in when the stat has no rubric, or one with an empty measures text.
const QString kRiNoMeasures = QStringLiteral("Judged stat from your recent games.");

// DisplayText takes a callable for its style. The style is captured by value, so the text keeps
// the one chosen when it was built.
DisplayText *riDetailText(const QString &text, TextStyle style, Qt::Alignment alignment = Qt::AlignLeft,
                          int maxLines = 1)
{
    return new DisplayText(text, [style] { return style; }, alignment, maxLines);
}

// A run of figures and words on one line, clipped at the edge.
QWidget *riFiguresLine(const QList<std::pair<QString, bool>> &parts, Qt::Alignment alignment)
{
    // The parts sit edge to edge with no spacing, so the gaps between them must be spaces inside
    // the texts.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretches do the aligning: one after the parts for left, one before them for right, and one
    // on both sides for centre.
    if (alignment & (Qt::AlignHCenter | Qt::AlignRight))
        layout->addStretch(1);
    for (const auto &[text, figure] : parts) {
        const TextStyle style = figure ? AppTextStyles::numberAt(1).withColor(riAllStatsStyle().figure) : AppTextStyles::smallAt(1);
        layout->addWidget(riDetailText(text, style));
    }
    if (alignment & (Qt::AlignHCenter | Qt::AlignLeft))
        layout->addStretch(1);
    return row;
}

// Gives, for 62 and "strong", the figure "62%" followed by a small " strong", in a widget named
// "share-strong".
QWidget *riShare(int value, const QString &word, Qt::Alignment alignment)
{
    QWidget *share = riFiguresLine({{QString::number(value) + QLatin1Char('%'), true}, {QLatin1Char(' ') + word, false}},
                                   alignment);
    share->setObjectName(QStringLiteral("share-") + word);
    return share;
}

// The member pointer picks which rubric text to return, so one lookup serves both judgedBy and
// measures. The first entry with the key wins; an unknown key gives an empty string, which
// riStatDetail treats like an empty rubric text.
QString riJudgedByOf(const RiRubrics &rubrics, const QString &key, QString RiRubric::*field)
{
    for (const auto &[statKey, rubric] : rubrics)
        if (statKey == key)
            return rubric.*field;
    return {};
}

} // namespace

PerfTone riDockTone(const RiStat &stat)
{
    // The overall score card tones its verdict bands the same way.
    return stat.verdict ? OverallScoreCard::bandTone(*stat.verdict) : PerfTone::neutral;
}

QString riDockTag(const RiStat &stat)
{
    // The verdict decides first; the judged flag matters only for a stat without one.
    if (stat.verdict)
        return RiVerdictX::dockName(*stat.verdict);
    return stat.judged ? QStringLiteral("Unjudged") : QStringLiteral("No data");
}

QRgb riRailToneOf(const RiStat &stat)
{
    // Without a verdict the bar still tells a judged stat from a placeholder by its colour.
    if (!stat.verdict)
        return stat.judged ? riAllStatsStyle().judgedRail : riAllStatsStyle().muted;
    switch (*stat.verdict) {
    case RiVerdict::strength:
        return riAllStatsStyle().good;
    case RiVerdict::areaToImprove:
        return riAllStatsStyle().bad;
    case RiVerdict::inconsistent:
        return riAllStatsStyle().swing;
    }
    // Reached only by a value outside the three verdicts; the function must return a colour on
    // that path too.
    return riAllStatsStyle().muted;
}

QString riScoreText(double score)
{
    // The shortest form drops the fraction of a whole number, so 7 comes out as "7" and gains ".0"
    // below. Text with a point or an exponent is left alone, and the finite check keeps ".0" off
    // "nan" and "inf".
    QString text = QString::number(score, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(score) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Opportunity shares its colour with the inconsistent verdict's bar, and solid shares the muted
// one with the fallback.
QRgb riTickColor(RiTag tag)
{
    switch (tag) {
    case RiTag::standout:
        return riAllStatsStyle().good;
    case RiTag::solid:
        return riAllStatsStyle().muted;
    case RiTag::opportunity:
        return riAllStatsStyle().swing;
    case RiTag::critical:
        return riAllStatsStyle().bad;
    }
    return riAllStatsStyle().muted;
}

QString riSummarySentence(const QList<RiStat> &stats)
{
    // Compares an optional with a value, so a stat without a verdict matches none of the three.
    // The counts can therefore add up to less than the number of stats.
    const auto count = [&](RiVerdict verdict) {
        return int(std::count_if(stats.begin(), stats.end(), [&](const RiStat &s) { return s.verdict == verdict; }));
    };
    // Each arg call fills the lowest marker left, so the order of the calls must follow the order
    // of the words.
    return QStringLiteral("Every point is one stat: %1 strengths, %2 to improve, %3 swings. Hover a chip or a point, "
                          "and click a chip to pin it.")
        .arg(count(RiVerdict::strength))
        .arg(count(RiVerdict::areaToImprove))
        .arg(count(RiVerdict::inconsistent));
}

RiShareBar::RiShareBar(const RiStat &stat, QWidget *parent)
    : QWidget(parent), m_good(stat.goodPct), m_neutral(stat.neutralPct()), m_bad(stat.badPct)
{
    setObjectName(QStringLiteral("share-bar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Lays the shares end to end as fractions of the width. With good 50, neutral 30 and bad 20 the
// total is 100 and the parts run 0 to 0.5, 0.5 to 0.8 and 0.8 to 1.
QList<RiShareBar::Part> RiShareBar::parts() const
{
    QList<Part> out;
    // Dividing by the sum of the shares rather than by a fixed 100 lets the parts fill the bar
    // even when they don't add up to 100.
    const double total = std::max(0, m_good) + m_neutral + std::max(0, m_bad);
    // Nothing to show gives no parts, which also avoids a division by zero; the bar then paints
    // nothing.
    if (total <= 0)
        return out;
    double at = 0;
    for (const auto &[pct, color] : {std::pair{m_good, riAllStatsStyle().good}, std::pair{m_neutral, riAllStatsStyle().neutralShare},
                                     std::pair{m_bad, riAllStatsStyle().bad}}) {
        // A skipped share leaves the position where it was, so the next part starts right at the
        // end of the last one.
        if (pct <= 0)
            continue;
        out.append({at, at + pct / total, color});
        at += pct / total;
    }
    return out;
}

void RiShareBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip rounds only the bar's outer corners; the borders between the parts stay straight.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 2, 2);
    painter.setClipPath(clip);
    for (const Part &part : parts())
        painter.fillRect(QRectF(part.from * width(), 0, (part.to - part.from) * width(), height()),
                         QColor::fromRgba(part.color));
}

// The ticks follow the order of the stat's timeline, while the line below takes its figures from
// the tag counts and n, not from the number of ticks.
RiTickStrip::RiTickStrip(const RiStat &stat, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tick-strip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *wrap = new QWidget;
    auto *ticks = new WrapLayout(3, 3, wrap);
    for (const RiTag tag : stat.timeline()) {
        auto *tick = new QWidget;
        tick->setFixedSize(9, 24);
        tick->setObjectName(QStringLiteral("tick"));
        const QRgb color = riTickColor(tag);
        tick->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(QColor::fromRgba(color).name()));
        // Keeps the raw colour on the widget, so it can be read back without parsing the style
        // sheet.
        tick->setProperty("tickColor", color);
        ticks->addWidget(tick);
        m_ticks.append(tick);
    }
    column->addWidget(wrap);
    // True marks a figure, false a word. The trailing spaces are the only gaps between the groups,
    // as the row has no spacing.
    const QList<std::pair<QString, bool>> parts{
        {QString::number(stat.tags.standout), true},    {QStringLiteral(" standout   "), false},
        {QString::number(stat.tags.solid), true},       {QStringLiteral(" solid   "), false},
        {QString::number(stat.tags.opportunity), true}, {QStringLiteral(" opportunity   "), false},
        {QString::number(stat.tags.critical), true},    {QStringLiteral(" critical, of "), false},
        {QString::number(stat.n), true},                {QStringLiteral(" games"), false},
    };
    // Joined from the same parts the row shows, so the two can't drift apart: "3 standout   4
    // solid   2 opportunity   1 critical, of 10 games".
    for (const auto &part : parts)
        m_countsText += part.first;
    column->addWidget(riFiguresLine(parts, Qt::AlignLeft));
}

RiGradeInfo::RiGradeInfo(QString judgedBy, QWidget *parent)
    : QWidget(parent), m_judgedBy(std::move(judgedBy)), m_timer(new Timer(this))
{
    setObjectName(QStringLiteral("grade-info"));
    setCursor(Qt::PointingHandCursor);
    // 20 for the icon plus 3 of padding on each side makes 26, so the clickable area is a little
    // larger than the drawing.
    setFixedSize(sizeHint());
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] {
        // The popup is a child of the window and can be gone before the timer fires; the QPointer
        // is null then.
        if (m_popup)
            m_popup->deleteLater();
        // deleteLater keeps the widget alive until the event loop runs, so the pointer is cleared
        // here for popup() to report none at once.
        m_popup = nullptr;
    });
}

RiGradeInfo::~RiGradeInfo()
{
    // The popup lives on the window, not on the icon.
    if (m_popup)
        m_popup->deleteLater();
}

void RiGradeInfo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 26 px square puts the centre at (13, 13): the ring is 16 wide, the stem runs from y 12
    // to 17.5 and the dot sits at y 9.
    const QRectF box(kPad, kPad, kIcon, kIcon);
    const QColor color = QColor::fromRgba(riAllStatsStyle().muted);
    painter.setPen(QPen(color, 1.6));
    painter.drawEllipse(box.adjusted(2, 2, -2, -2));
    const QPointF c = box.center();
    painter.drawLine(QPointF(c.x(), c.y() - 1), QPointF(c.x(), c.y() + 4.5));
    // Without this the 1.6 px outline would thicken the dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(c.x(), c.y() - 4), 1.1, 1.1);
}

void RiGradeInfo::mousePressEvent(QMouseEvent *event)
{
    // A left click is used up here; other buttons go to the base class, which passes them on to
    // the parent.
    if (event->button() == Qt::LeftButton) {
        open();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Builds the popup as a child of the window, not of the icon, so the scroll area around the detail
// can't clip it. Size comes first, then position, since both coordinates depend on the final size.
void RiGradeInfo::open()
{
    QWidget *host = window();
    // A repeated click replaces the open popup instead of adding a second one.
    if (m_popup)
        m_popup->deleteLater();
    auto *popup = new QWidget(host);
    popup->setObjectName(QStringLiteral("grade-info-popup"));
    popup->setAttribute(Qt::WA_StyledBackground);
    // The selector by name keeps the fill and border off the texts inside, which would otherwise
    // inherit them. The border's colour is written with its alpha.
    popup->setStyleSheet(QStringLiteral("#grade-info-popup{background:%1;border:1px solid %2;border-radius:2px;}")
                             .arg(QColor::fromRgba(riAllStatsStyle().popupFill).name(),
                                  QColor::fromRgba(riAllStatsStyle().popupBorder).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(0);
    column->addWidget(riDetailText(kHeading, PerfType::eyebrow()));
    column->addSpacing(4);
    auto *body = riDetailText(m_judgedBy, AppTextStyles::bodyAt(1), Qt::AlignLeft, 0);
    // Takes off the room at both sides and the popup's own 16 px margins: a window 1000 wide
    // leaves 1000 - 240 - 32 = 728 for the text. A narrow window still gets 120.
    body->setMaxWidth(std::max(120, host->width() - 2 * kSideRoom - 32));
    column->addWidget(body);
    popup->adjustSize();
    // Only the width is limited by the window; the height follows the text.
    const QSize size = popup->sizeHint().boundedTo(QSize(std::max(1, host->width() - 2 * kSideRoom), QWIDGETSIZE_MAX));
    popup->resize(size);

    // The popup is placed in the window's coordinates, so the icon's corner is mapped to them.
    const QPoint icon = mapTo(host, QPoint(0, 0));
    // With the icon at y 500 this is 500 + 26 + 18 = 544. A popup 200 tall ends at 744, so in a
    // window 700 high it goes above instead, at 500 - 18 - 200 = 282.
    const int below = icon.y() + height() + kGapBelow;
    // Below when it fits, else above.
    const int y = below + size.height() <= host->height() ? below : std::max(0, icon.y() - kGapBelow - size.height());
    const int centred = icon.x() + width() / 2 - size.width() / 2;
    // The upper bound is raised to kSideRoom when the popup is too wide, because std::clamp needs
    // its low bound not to exceed the high one. A 400 px popup in a 1000 px window stays between
    // 120 and 480.
    const int x = std::clamp(centred, kSideRoom, std::max(kSideRoom, host->width() - kSideRoom - size.width()));
    popup->move(x, y);
    // A child added to a window already on screen stays hidden until shown; raise then puts it
    // over its siblings.
    popup->show();
    popup->raise();
    m_popup = popup;
    m_timer->start(kShownFor);
}

// Returns a widget without a parent, so the caller owns it until it places it somewhere.
QWidget *riStatDetail(const RiStat &stat, const RiRubrics &rubrics)
{
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("stat-detail"));
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    auto *tag = new PerfTag(riDockTag(stat), false, riDockTone(stat));
    tag->setObjectName(QStringLiteral("dock-tag"));
    first->addWidget(tag);
    first->addSpacing(12);
    auto *eyebrow = new PerfEyebrow(RiCategoryX::label(stat.category), riAllStatsStyle().muted);
    // Ignoring its own width hint lets the category give way in a narrow dock, so that the tag and
    // the score keep their full width.
    eyebrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(eyebrow, 1);
    // The score in the large figures, the scale after it in the small muted ones.
    auto *score = new QWidget;
    score->setObjectName(QStringLiteral("dock-score"));
    auto *scoreRow = new QHBoxLayout(score);
    scoreRow->setContentsMargins(0, 0, 0, 0);
    scoreRow->setSpacing(0);
    scoreRow->addWidget(riDetailText(riScoreText(stat.score), AppTextStyles::numberLgAt(1).withColor(riAllStatsStyle().figure)),
                        0, Qt::AlignBottom);
    scoreRow->addWidget(riDetailText(QStringLiteral(" / 10"), AppTextStyles::numberAt(1).withColor(riAllStatsStyle().muted)),
                        0, Qt::AlignBottom);
    first->addWidget(score);
    column->addLayout(first);

    column->addSpacing(8);
    auto *second = new QHBoxLayout;
    second->setSpacing(0);
    auto *name = riDetailText(stat.label, AppTextStyles::titleAt(1));
    name->setObjectName(QStringLiteral("dock-name"));
    second->addWidget(name);
    const QString judgedBy = riJudgedByOf(rubrics, stat.key, &RiRubric::judgedBy);
    // The icon appears only when there is a text to open.
    if (!judgedBy.isEmpty()) {
        second->addSpacing(8);
        second->addWidget(new RiGradeInfo(judgedBy));
    }
    second->addStretch(1);
    column->addLayout(second);

    column->addSpacing(8);
    const QString measures = riJudgedByOf(rubrics, stat.key, &RiRubric::measures);
    auto *what = riDetailText(measures.isEmpty() ? kRiNoMeasures : measures, AppTextStyles::bodyAt(1), Qt::AlignLeft, 0);
    what->setObjectName(QStringLiteral("dock-measures"));
    what->setMaxWidth(kRiTextMax);
    column->addWidget(what);

    // An unjudged stat still shows its score and texts above, but has no shares or ticks to draw.
    if (stat.judged) {
        column->addSpacing(16);
        column->addWidget(new RiShareBar(stat));
        column->addSpacing(6);
        auto *shares = new QHBoxLayout;
        shares->setSpacing(0);
        // Equal stretches give each label a third of the width, whatever its share: they line up
        // with the bar's left edge, middle and right edge, not with its coloured parts.
        shares->addWidget(riShare(stat.goodPct, QStringLiteral("strong"), Qt::AlignLeft), 1);
        shares->addWidget(riShare(stat.neutralPct(), QStringLiteral("neutral"), Qt::AlignHCenter), 1);
        shares->addWidget(riShare(stat.badPct, QStringLiteral("problem"), Qt::AlignRight), 1);
        column->addLayout(shares);
        column->addSpacing(16);
        column->addWidget(new RiTickStrip(stat));
    }
    // Takes up the spare height, so the content stays at the top of the dock.
    column->addStretch(1);
    return detail;
}

} // namespace kestrevan
