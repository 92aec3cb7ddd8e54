/*
 * Builds the two sides of a phase take: the text column with label, verdict tag, justification and
 * insight rows, and the proof card with score ring, stats and scoring note. The constructors turn
 * the take's data into child widgets once, leaving out the optional ones as null pointers. Layout
 * then goes through arrange(width, apply), which computes the same positions when measuring and
 * when placing and returns the height used; children move only when apply is true. A change to one
 * branch of an arrange must therefore keep the returned height in step with the geometry set.
 * Lengths are zoomed at the time of use, not stored.
 */
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_parts.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/ds_type.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"
#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"
#include "presentation/widgets/pga_v3/proof/pga_v3_proof_stat.h"
#include "presentation/widgets/pga_v3/proof/pga_v3_radial_phase_score.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kPhaseTagPadX = 8;
constexpr double kPhaseTagPadY = 3;

TextStyle phaseTagStyle(QRgb color)
{
    // Built anew on each call, so the zoom in force at that moment sets the size; a cached style
    // would keep an old one.
    TextStyle style = pgaV3Face(fonts::kRajdhani, zoomed(11), 700, color);
    style.letterSpacing = 1.2;
    return style;
}

TextStyle phaseLabelStyle()
{
    TextStyle style = pgaV3Face(fonts::kRajdhani, zoomed(12), 600, pgaDebriefStyle().textMuted);
    style.letterSpacing = 1.4;
    return style;
}

QSizePolicy phaseHeightForWidthPolicy()
{
    // Qt layouts ask a widget for heightForWidth only when it reports height-for-width, and
    // QWidget's own answer comes from this flag. Wrapped text needs it, as its height depends on
    // the width given.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

// The card's content: the range label, the ring with its proof rows, the scoring note.
class DebriefProofBody final : public Arranged<QWidget> {
public:
    // The label and the ring are required, since arrange uses them unconditionally. Both stats and
    // the scoring box may be null.
    DebriefProofBody(QWidget *label, PgaV3RadialPhaseScore *ring, PgaV3ProofStat *strength, PgaV3ProofStat *concern,
                     QWidget *scoring)
        : m_label(label), m_ring(ring), m_strength(strength), m_concern(concern), m_scoring(scoring)
    {
        setSizePolicy(phaseHeightForWidthPolicy());
        for (QWidget *part : {label, static_cast<QWidget *>(ring), static_cast<QWidget *>(strength),
                              static_cast<QWidget *>(concern), scoring}) {
            if (part)
                part->setParent(this);
        }
    }

protected:
    // At zoom 1 this is 112 + 220 = 332; with a ring 112 wide and the gap of 20, the stats get
    // 200.
    int preferredWidth() const override { return zoomedPx(DebriefPhaseProof::kRingSize + 220); }

    int arrange(int width, bool apply) const override
    {
        const int labelHeight = preferredHeight(m_label, width);
        if (apply)
            m_label->setGeometry(0, 0, width, labelHeight);
        const int rowTop = labelHeight + zoomedPx(DebriefPhaseProof::kGap);
        const QSize ringSize = m_ring->sizeHint();
        // The stats take what the ring leaves over. At zoom 1, a ring hint of 112 puts them at x
        // 132, so a width of 400 leaves 268; a width below 132 gives 0 and not a negative one.
        const int statsLeft = ringSize.width() + zoomedPx(DebriefPhaseProof::kRingGap);
        const int statsWidth = std::max(0, width - statsLeft);
        // The stack answers with its bottom edge in this widget's coordinates, so rowTop is taken
        // off to get a height comparable with the ring's.
        const int statsHeight = placeDebriefStack({{m_strength}, {m_concern, DebriefPhaseProof::kStatGap}}, statsLeft,
                                                  rowTop, statsWidth, apply) -
                                rowTop;
        // The taller of ring and stats sets the row, so the scoring box below overlaps neither.
        const int rowHeight = std::max(ringSize.height(), statsHeight);
        if (apply)
            m_ring->setGeometry(0, rowTop, ringSize.width(), ringSize.height());
        int bottom = rowTop + rowHeight;
        // The gap is added together with the box, so a card without a note ends right under the
        // row.
        if (m_scoring) {
            bottom += zoomedPx(DebriefPhaseProof::kGap);
            const int h = preferredHeight(m_scoring, width);
            if (apply)
                m_scoring->setGeometry(0, bottom, width, h);
            bottom += h;
        }
        return bottom;
    }

private:
    QWidget *m_label;
    PgaV3RadialPhaseScore *m_ring;
    PgaV3ProofStat *m_strength;
    PgaV3ProofStat *m_concern;
    QWidget *m_scoring;
};

} // namespace

// --- DebriefVerdictTag -----------------------------------------------------------------------

DebriefVerdictTag::DebriefVerdictTag(const DebriefVerdict &verdict, QWidget *parent)
    : QWidget(parent), m_verdict(verdict)
{
    // The size hint is the exact size of word plus padding, so a layout should neither stretch nor
    // squeeze the tag.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRgb DebriefVerdictTag::color() const { return pgaDebriefStyle().toneColor(m_verdict.tone); }

QSize DebriefVerdictTag::sizeHint() const
{
    // Measured with the same style that paintEvent draws with; changing one alone would clip the
    // word or leave it loose. Rounding up keeps fractions inside: at zoom 1, a text of 60.2 by
    // 14.5 gives 76.2 by 20.5 and so 77 by 21.
    const QSizeF text = TextPainter::size(phaseTagStyle(color()), m_verdict.word);
    return {int(std::ceil(text.width() + 2 * zoomed(kPhaseTagPadX))),
            int(std::ceil(text.height() + 2 * zoomed(kPhaseTagPadY)))};
}

void DebriefVerdictTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPgaV3Box(painter, rect(), 0, color(), 0);
    TextPainter::draw(painter, rect(), Qt::AlignCenter, m_verdict.word, phaseTagStyle(color()));
}

// --- DebriefInsightEmpty ---------------------------------------------------------------------

DebriefInsightEmpty::DebriefInsightEmpty(const QString &title, const QString &text, QWidget *parent)
    : Arranged<QWidget>(parent), m_title(new PgaV3Label(title, this)),
      m_text(new DisplayText(text, [] { return DsType::body(); }, Qt::AlignLeft, 0, this))
{
    setSizePolicy(phaseHeightForWidthPolicy());
}

// The cast holds because the constructor puts a PgaV3Label into m_title, which is declared as a
// plain QWidget; another widget type there would break it.
QString DebriefInsightEmpty::title() const { return static_cast<PgaV3Label *>(m_title)->text(); }
QString DebriefInsightEmpty::text() const { return m_text->text(); }

int DebriefInsightEmpty::preferredWidth() const
{
    // The wider of the two texts counts, plus the indent that arrange takes off again on the left.
    return std::max(m_title->sizeHint().width(), m_text->sizeHint().width()) + zoomedPx(kIndent);
}

int DebriefInsightEmpty::arrange(int width, bool apply) const
{
    return placeDebriefStack({{m_title}, {m_text, kTitleGap}}, zoomedPx(kIndent), 0,
                             std::max(0, width - zoomedPx(kIndent)), apply);
}

// --- DebriefInsightBoxes ---------------------------------------------------------------------

QString DebriefInsightBoxes::revealId(qint64 matchId, int index)
{
    // The index keeps the phases of one match apart: match 42 with index 1 gives
    // "debrief.items.42.1".
    return QStringLiteral("debrief.items.") + QString::number(matchId) + u'.' + QString::number(index);
}

// Good entries come first, then the ones to fix, each in the order of its list. The group is
// returned without a parent, so the caller has to adopt it.
RevealGroup *DebriefInsightBoxes::build(const PgaV3PhaseTake &take, const QString &revealId)
{
    const AiPhase &phase = take.phase;
    if (phase.didWell.isEmpty() && phase.areasForImprovement.isEmpty())
        return nullptr;
    QList<QWidget *> rows;
    if (phase.didWell.isEmpty())
        rows.append(new DebriefInsightEmpty(kWorkedTitle, kWorkedEmpty));
    for (const QString &entry : phase.didWell)
        rows.append(new PgaVerdictRow(PgaVerdictKind::good, entry, QStringLiteral("What worked"), take.rangeText));
    if (phase.areasForImprovement.isEmpty())
        rows.append(new DebriefInsightEmpty(kFixTitle, kFixEmpty));
    for (const QString &entry : phase.areasForImprovement)
        rows.append(new PgaVerdictRow(PgaVerdictKind::fix, entry, QStringLiteral("What to fix"), take.rangeText));
    for (QWidget *row : rows) {
        // Changing a copy of the row's own policy keeps its vertical policy and height-for-width
        // flag; a fresh policy would drop them.
        QSizePolicy policy = row->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        row->setSizePolicy(policy);
    }

    RevealGroupOptions options;
    options.stagger = std::chrono::milliseconds(40);
    options.maxStaggered = 8;
    options.onceKey = revealId;
    // The layout receives the reveals that wrap the rows, not the rows themselves, so the stack
    // has to place those. The lambda captures nothing and may outlive this call.
    options.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        QList<DebriefStackItem> items;
        for (Reveal *reveal : wrapped)
            items.append({reveal, kRowGap, kMaxWidth});
        return new DebriefStack(items);
    };
    return new RevealGroup(rows, options);
}

// --- DebriefPhaseLeft ------------------------------------------------------------------------

QString DebriefPhaseLeft::labelFor(int index, const PgaV3PhaseTake &take)
{
    // The index counts from 0 and the label from 1, padded to two digits: index 0 reads "01",
    // index 9 reads "10".
    return QStringLiteral("%1 \u00B7 %2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(take.rangeText).toUpper();
}

DebriefPhaseLeft::DebriefPhaseLeft(int index, const PgaV3PhaseTake &take, qint64 matchId, QWidget *parent)
    : Arranged<QWidget>(parent),
      m_label(new DisplayText(labelFor(index, take), [] { return phaseLabelStyle(); }, Qt::AlignLeft, 1, this)),
      m_tag(new DebriefVerdictTag(DebriefPhaseRules::verdictFor(take.phase.score), this)),
      m_justification(new DisplayText(DebriefPhaseRules::justificationFor(take), [] { return DsType::title(); },
                                      Qt::AlignLeft, 0, this)),
      m_insights(DebriefInsightBoxes::build(take, DebriefInsightBoxes::revealId(matchId, index)))
{
    setSizePolicy(phaseHeightForWidthPolicy());
    // build makes the group without a parent, and gives null when the phase has no entries at all.
    if (m_insights)
        m_insights->setParent(this);
}

int DebriefPhaseLeft::preferredWidth() const { return zoomedPx(kMaxWidth); }

int DebriefPhaseLeft::arrange(int width, bool apply) const
{
    // The column caps itself even when offered more, so a caller may measure it at a larger width
    // and still get the height of the capped layout.
    const int w = std::min(width, zoomedPx(kMaxWidth));
    const QSize label = m_label->sizeHint();
    const QSize tag = m_tag->sizeHint();
    const int labelWidth = std::min(label.width(), w);
    // The tag stays beside the label only if both fit with the gap. At zoom 1 and w 300, a label
    // of 200 and a tag of 90 fit exactly; a tag of 91 moves to its own line.
    const bool oneLine = labelWidth + zoomedPx(kTagGap) + tag.width() <= w;
    const int lineHeight = std::max(label.height(), tag.height());
    int bottom = 0;
    if (oneLine) {
        if (apply) {
            // The lower of the two is centred on the height of the taller.
            m_label->setGeometry(0, (lineHeight - label.height()) / 2, labelWidth, label.height());
            m_tag->setGeometry(labelWidth + zoomedPx(kTagGap), (lineHeight - tag.height()) / 2, tag.width(),
                               tag.height());
        }
        bottom = lineHeight;
    } else {
        if (apply) {
            m_label->setGeometry(0, 0, labelWidth, label.height());
            m_tag->setGeometry(0, label.height() + zoomedPx(kTagLineGap), tag.width(), tag.height());
        }
        bottom = label.height() + zoomedPx(kTagLineGap) + tag.height();
    }
    // The insights may be null here and are handed to the stack as they are. The first gap is
    // added to the start position because it separates the stack from the label line.
    return placeDebriefStack({{m_justification}, {m_insights, kGap}}, 0, bottom + zoomedPx(kGap), w, apply);
}

// --- DebriefPhaseProof -----------------------------------------------------------------------

DebriefPhaseProof::DebriefPhaseProof(const PgaV3PhaseTake &take, const DebriefProofStats &proof, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(phaseHeightForWidthPolicy());
    // This label and the parts after it are made without a parent; DebriefProofBody adopts those
    // that exist.
    auto *label = new PgaV3Label(take.rangeText + QStringLiteral(" \u00B7 ") + take.label.toUpper());
    m_ring = new PgaV3RadialPhaseScore(take.phase.score, kRingSize);
    if (proof.strength)
        m_strength = new PgaV3ProofStat(kStrength, proof.strength->name, proof.strength->value, true);
    if (proof.concern)
        m_concern = new PgaV3ProofStat(kConcern, proof.concern->name, proof.concern->value, false);
    // A note of nothing but white space counts as none, so no empty box appears.
    const QString note = take.phase.scoreLogic.trimmed();
    if (!note.isEmpty())
        m_scoring = new PgaV3InfoBox(kScoringTitle, note);
    // Has to come after the parts above are made, as the body takes the pointers by value and
    // would not see later changes.
    m_card = new PgaV3Card(new DebriefProofBody(label, m_ring, m_strength, m_concern, m_scoring), this);
}

// The card fills this widget entirely, see resizeEvent, so its size answers are passed on without
// any margin.
QSize DebriefPhaseProof::sizeHint() const { return m_card->sizeHint(); }

int DebriefPhaseProof::heightForWidth(int width) const { return m_card->heightForWidth(width); }

void DebriefPhaseProof::resizeEvent(QResizeEvent *) { m_card->setGeometry(rect()); }

} // namespace kestrevan
