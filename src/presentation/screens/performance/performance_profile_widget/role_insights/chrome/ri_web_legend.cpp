/*
 * Lays out and paints the legend under a web: two entries, each a sample mark and a text, that
 * wrap into centred runs, with a note below. The height depends on the width, so the entries and
 * the legend both offer heightForWidth and place their children by hand in resizeEvent.
 * riWebLegendHeight() gives the same kind of height without a widget, by repeating the wrap's
 * arithmetic, and remembers its last result. A change to the texts, gaps or wrapping must be made
 * in both the widget and measureHeight(), or the reserved height and the real one drift apart.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_web_legend.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/blur_cache.h"
#include "core/theme/decoration.h"
#include "core/theme/role_insights_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace kestrevan {

namespace {

constexpr double kRiLegendGlowBlur = 8;

// The x at which an entry's text starts. The two parts are converted to whole pixels separately,
// so the sample's width here equals the one resizeEvent() gives it.
int riLegendLead()
{
    return zoomedPx(RiWebLegend::kSampleWidth) + zoomedPx(RiWebLegend::kSampleGap);
}

// Rounded up, since a label even a fraction too narrow for its text could wrap onto a second line.
int riLegendTextWidth(const TextStyle &style, const QString &text)
{
    return static_cast<int>(std::ceil(TextPainter::width(style, text)));
}

int riLegendTextHeight(const TextStyle &style, const QString &text, int width)
{
    const qsizetype lines = DisplayText::wrapLines(text, style, width, 0).size();
    return static_cast<int>(std::ceil(lines * style.lineHeight()));
}

// The text has the width left after the sample and its gap. An entry is at least as high as its
// sample, even if the text is lower.
int riLegendEntryHeight(const TextStyle &style, const QString &text, int width)
{
    return std::max(zoomedPx(RiWebLegend::kSampleHeight), riLegendTextHeight(style, text, width - riLegendLead()));
}

// The sample before an entry's text: the player's bar, or the dashed benchmark mark.
class RiLegendSample final : public QWidget {
public:
    RiLegendSample(RiWebLegendEntry::Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
    {
        setObjectName(kind == RiWebLegendEntry::Kind::you ? QStringLiteral("web-legend-you")
                                                          : QStringLiteral("web-legend-benchmark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_kind == RiWebLegendEntry::Kind::you)
            painter.fillRect(rect(), QColor::fromRgba(riChromeStyle().webPlayer));
        else
            RiBenchmarkSamplePainter().paint(painter, size());
    }

private:
    RiWebLegendEntry::Kind m_kind;
};

// The last measured legend height with the inputs it was measured for; it holds good while the
// width, style and scaler all match.
struct RiLegendHeightSlot {
    double width = 0;
    TextStyle style;
    double scaler = 0;
    double height = 0;
};

// A function-local static, empty until the first measurement. It has no lock, so it must be used
// from a single thread, as the widgets are.
std::optional<RiLegendHeightSlot> &riLegendHeightSlot()
{
    static std::optional<RiLegendHeightSlot> slot;
    return slot;
}

int &riLegendMeasures()
{
    static int count = 0;
    return count;
}

} // namespace

// Dashes start at every multiple of the period and the last is cut at the right edge. If the
// zoomed dash were 4 and the period 7, a width of 10 would give 0 to 4 and 7 to 10. A width of
// zero gives none. The period must stay above zero, as it is what moves x forward.
QList<QLineF> RiBenchmarkSamplePainter::dashes(QSizeF size)
{
    QList<QLineF> lines;
    const double dash = zoomed(kDash);
    const double period = zoomed(kPeriod);
    const double y = size.height() / 2;
    for (double x = 0; x < size.width(); x += period)
        lines.append(QLineF(x, y, std::min(x + dash, size.width()), y));
    return lines;
}

void RiBenchmarkSamplePainter::paint(QPainter &painter, QSizeF size) const
{
    painter.save();
    // Flat caps end each dash exactly at its end points; square or round ones would eat into the
    // gaps.
    painter.setPen(QPen(QColor::fromRgba(riChromeStyle().benchmarkRing), zoomed(kStroke), Qt::SolidLine, Qt::FlatCap));
    for (const QLineF &dash : dashes(size))
        painter.drawLine(dash);
    painter.restore();
}

RiWebLegendEntry::RiWebLegendEntry(Kind kind, const QString &text, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_sample(new RiLegendSample(kind, this)),
      m_label(new DisplayText(text, &RiWebLegend::textStyle, Qt::AlignLeft, 0, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth(), and a wrapped text would
    // get the height of its unwrapped form.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
}

// The natural size, with the text unwrapped; the wrap compares this width with the room left in
// the run.
QSize RiWebLegendEntry::sizeHint() const
{
    const TextStyle style = RiWebLegend::textStyle();
    const int width = riLegendLead() + riLegendTextWidth(style, m_label->text());
    return {width, heightForWidth(width)};
}

QSize RiWebLegendEntry::minimumSizeHint() const
{
    // A minimum width of zero lets the entry shrink below its natural width, with the text
    // wrapping instead.
    return {0, zoomedPx(RiWebLegend::kSampleHeight)};
}

int RiWebLegendEntry::heightForWidth(int width) const
{
    return riLegendEntryHeight(RiWebLegend::textStyle(), m_label->text(), width);
}

void RiWebLegendEntry::resizeEvent(QResizeEvent *)
{
    const int sampleHeight = zoomedPx(RiWebLegend::kSampleHeight);
    // The sample is centred on the whole entry, so it sits beside the middle of a text that wraps
    // to several lines.
    m_sample->setGeometry(0, (height() - sampleHeight) / 2, zoomedPx(RiWebLegend::kSampleWidth), sampleHeight);
    const int lead = riLegendLead();
    // Clamped at zero, because the entry can be narrower than the sample and its gap.
    m_label->setGeometry(lead, 0, std::max(0, width() - lead), height());
}

// Qt paints a parent before its children, so the sample's solid bar covers the middle of the glow
// and the blur shows around it. Painted by the sample itself, the glow would be clipped to the
// bar's own box.
void RiWebLegendEntry::paintEvent(QPaintEvent *)
{
    if (m_kind != Kind::you)
        return;
    // The player's bar glows; the glow is drawn here, where it has room around the sample.
    const QList<BoxShadow> glows = GlowTheme::of(AppTheme::darkTheme().get())
                                       .scale({BoxShadow{riChromeStyle().webPlayerGlow, {}, zoomed(kRiLegendGlowBlur), 0}});
    // The glow theme can return no shadows, in which case there is nothing to paint.
    if (glows.isEmpty())
        return;
    QPainter painter(this);
    QPainterPath bar;
    bar.addRect(QRectF(m_sample->geometry()));
    for (const BoxShadow &glow : glows)
        BlurCache::drawShape(painter, bar, glow.color, BlurCache::sigmaForBlurRadius(glow.blurRadius));
}

QString RiWebLegend::youText()
{
    return QStringLiteral("Your performance");
}

QString RiWebLegend::benchmarkText()
{
    return QStringLiteral("Benchmark (average for your bracket)");
}

QString RiWebLegend::noteText()
{
    return QStringLiteral("Higher is better for all stats. Lower-is-better stats are inverted.");
}

TextStyle RiWebLegend::textStyle()
{
    return AppTextStyles::smallAt(UiScale::instance().zoom()).withColor(riChromeStyle().legendText);
}

// With natural widths of 120 and 250, a gap of 16 and a width of 300, the second entry would end
// at 120 + 16 + 250 = 386, so it starts a new run. The height is then both entries, one run gap,
// the note gap and the note. At a width of 400 both share a run, and the higher one counts.
int RiWebLegend::measureHeight(int width, const TextStyle &style)
{
    // As the entries' wrap lays them out: at their natural widths, a new run when the next one
    // would pass the right edge.
    const int gap = zoomedPx(kEntrySpacing);
    const int runGap = zoomedPx(kRunSpacing);
    int x = 0;
    int y = 0;
    int runHeight = 0;
    bool runEmpty = true;
    // The same texts in the same order as the entries made in the constructor.
    for (const QString &text : {youText(), benchmarkText()}) {
        const int hint = riLegendLead() + riLegendTextWidth(style, text);
        // An entry wider than the legend is measured at the legend's width, where its text wraps.
        // The lower bound of 1 keeps the width positive when the legend has none.
        const int entryHeight = riLegendEntryHeight(style, text, std::min(hint, std::max(width, 1)));
        // The first entry of a run is never moved on, however wide it is; otherwise an entry too
        // wide for the legend would leave an empty run above it.
        if (!runEmpty && x + gap + hint > width) {
            y += runHeight + runGap;
            x = 0;
            runHeight = 0;
            runEmpty = true;
        }
        if (!runEmpty)
            x += gap;
        // An entry takes up no more than the full width, matching the width its height was
        // measured for.
        x += width > 0 ? std::min(hint, width) : hint;
        runHeight = std::max(runHeight, entryHeight);
        runEmpty = false;
    }
    // y holds the finished runs alone, so the height of the last run is added here.
    return y + runHeight + zoomedPx(kNoteGap) + riLegendTextHeight(style, noteText(), width);
}

// The wrap is a layout on m_entriesBox, so the box has to be created before it. The box and the
// note are placed by resizeEvent(), as the legend has no layout of its own.
RiWebLegend::RiWebLegend(QWidget *parent)
    : QWidget(parent), m_entriesBox(new QWidget(this)), m_wrap(new WrapLayout(kEntrySpacing, kRunSpacing, m_entriesBox)),
      m_note(new DisplayText(noteText(), &RiWebLegend::textStyle, Qt::AlignHCenter, 0, this))
{
    setObjectName(QStringLiteral("web-legend"));
    m_note->setObjectName(QStringLiteral("web-legend-note"));
    m_wrap->setCenteredAcross(true);
    m_wrap->setRunAlignment(Qt::AlignHCenter);
    m_entries = {new RiWebLegendEntry(RiWebLegendEntry::Kind::you, youText()),
                 new RiWebLegendEntry(RiWebLegendEntry::Kind::benchmark, benchmarkText())};
    for (RiWebLegendEntry *entry : m_entries)
        m_wrap->addWidget(entry);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        // The wrap is invalidated before updateGeometry(), so the size that is asked for next is
        // worked out at the new zoom.
        m_wrap->invalidate();
        updateGeometry();
    });
}

QSize RiWebLegend::sizeHint() const
{
    // As wide as the wider of the entries and the note; the height is then the one for that width.
    const int width = std::max(m_wrap->sizeHint().width(), m_note->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize RiWebLegend::minimumSizeHint() const
{
    return {0, heightForWidth(0)};
}

// The same sum that resizeEvent() uses to place the parts: entries, gap, note.
int RiWebLegend::heightForWidth(int width) const
{
    return m_wrap->heightForWidth(width) + zoomedPx(kNoteGap) + m_note->heightForWidth(width);
}

void RiWebLegend::resizeEvent(QResizeEvent *)
{
    const int entries = m_wrap->heightForWidth(width());
    m_entriesBox->setGeometry(0, 0, width(), entries);
    const int top = entries + zoomedPx(kNoteGap);
    m_note->setGeometry(0, top, width(), m_note->heightForWidth(width()));
}

// Measures again when the width, style or zoom differs from the last call. There is a single slot,
// so callers that alternate between two widths measure every time.
double riWebLegendHeight(double width)
{
    const TextStyle style = RiWebLegend::textStyle();
    const double scaler = UiScale::instance().zoom();
    std::optional<RiLegendHeightSlot> &slot = riLegendHeightSlot();
    if (slot && slot->width == width && slot->style == style && slot->scaler == scaler)
        return slot->height;
    ++riLegendMeasures();
    // A negative width counts as 0 and a fraction is dropped, so 240.7 is measured as 240. The
    // slot keeps the width as passed, so 240.2 and 240.7 are measured separately although they
    // give the same height.
    const int measured = RiWebLegend::measureHeight(static_cast<int>(std::floor(std::max(0.0, width))), style);
    slot = RiLegendHeightSlot{width, style, scaler, static_cast<double>(measured)};
    return measured;
}

// Counts real measurements over the life of the process; a call answered from the slot does not
// raise it, which shows whether the slot is being hit.
int riWebLegendHeightMeasures()
{
    return riLegendMeasures();
}

} // namespace kestrevan
