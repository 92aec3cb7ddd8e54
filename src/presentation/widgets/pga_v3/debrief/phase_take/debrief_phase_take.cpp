/*
 * Lays out one phase take, text column and proof card, and paints its part of the surface shared
 * with its neighbours. A wide take sets the two side by side, mirrored if asked; a narrow one
 * stacks them with the text on top, whatever the mirroring. The first and last flags decide the
 * outer insets, the rounded corners and the divider, so they must match the take's real place in
 * the list. arrange serves both measuring and placing, and moves the children only when apply is
 * true.
 */
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_take.h"

#include "core/theme/pga_debrief_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_parts.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_rules.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrevan {

DebriefPhaseTake::DebriefPhaseTake(int index, const PgaV3PhaseTake &take, bool mirrored,
                                   const PGADetailsModel &details, bool first, bool last, QWidget *parent)
    : Arranged<QWidget>(parent), m_mirrored(mirrored), m_first(first), m_last(last),
      m_left(new DebriefPhaseLeft(index, take, details.generalMatchInfo.matchId, this)),
      m_proof(new DebriefPhaseProof(take, DebriefPhaseRules::strengthAndConcern(take, details), this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Expects the width inside the side insets, as showsMirrored and arrange pass it; the full width
// would switch layouts too early.
bool DebriefPhaseTake::isWideAt(int width) { return width > zoomedPx(kWideAbove); }

int DebriefPhaseTake::innerWidth(int width) const { return std::max(0, width - 2 * zoomedPx(kSideInset)); }

bool DebriefPhaseTake::showsMirrored() const { return m_mirrored && isWideAt(innerWidth(width())); }

int DebriefPhaseTake::preferredWidth() const { return zoomedPx(1200); }

int DebriefPhaseTake::arrange(int width, bool apply) const
{
    const int side = zoomedPx(kSideInset);
    const int inner = innerWidth(width);
    // The larger or smaller inset follows from the take's place: outer at the ends of the block,
    // inner between takes.
    const int top = zoomedPx(m_first ? kOuterInset : kInnerInset);
    const int bottomInset = zoomedPx(m_last ? kOuterInset : kInnerInset);
    if (!isWideAt(inner)) {
        // Measured at the full inner width though placed at a capped one below. The heights agree
        // because DebriefPhaseLeft applies the same cap itself.
        const int leftHeight = preferredHeight(m_left, inner);
        const int proofTop = top + leftHeight + zoomedPx(kStackGap);
        const int proofHeight = preferredHeight(m_proof, inner);
        if (apply) {
            m_left->setGeometry(side, top, std::min(inner, zoomedPx(DebriefPhaseLeft::kMaxWidth)), leftHeight);
            m_proof->setGeometry(side, proofTop, inner, proofHeight);
        }
        return proofTop + proofHeight + bottomInset;
    }
    // Flex 3 : 2 around the gap; the text keeps to its own width inside its share.
    const int shared = std::max(0, inner - zoomedPx(kRowGap));
    // The proof gets the remainder rather than its own division, so rounding loses no pixel: a
    // shared width of 1001 gives 600 and 401.
    const int leftShare = shared * 3 / 5;
    const int proofWidth = shared - leftShare;
    const int leftWidth = std::min(leftShare, zoomedPx(DebriefPhaseLeft::kMaxWidth));
    const int leftHeight = preferredHeight(m_left, leftWidth);
    const int proofHeight = preferredHeight(m_proof, proofWidth);
    if (apply) {
        if (m_mirrored) {
            m_proof->setGeometry(side, top, proofWidth, proofHeight);
            // Set from the right edge, so text narrower than its share leaves the spare room
            // towards the proof card.
            m_left->setGeometry(side + inner - leftWidth, top, leftWidth, leftHeight);
        } else {
            m_left->setGeometry(side, top, leftWidth, leftHeight);
            // Starts after the full text share, not after the capped text, so the card keeps its
            // column when the text is narrower.
            m_proof->setGeometry(side + leftShare + zoomedPx(kRowGap), top, proofWidth, proofHeight);
        }
    }
    return top + std::max(leftHeight, proofHeight) + bottomInset;
}

void DebriefPhaseTake::paintEvent(QPaintEvent *)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const double r = zoomed(kCorner);
    // Only the block's outer corners are rounded: the takes read as one surface.
    QPainterPath path;
    // Runs clockwise from the left edge. A rounded corner stops r short and curves with the corner
    // as control point; the others go straight into the corner.
    path.moveTo(box.left(), box.top() + (m_first ? r : 0));
    if (m_first)
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
    path.lineTo(box.right() - (m_first ? r : 0), box.top());
    if (m_first)
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    path.lineTo(box.right(), box.bottom() - (m_last ? r : 0));
    if (m_last)
        path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    path.lineTo(box.left() + (m_last ? r : 0), box.bottom());
    if (m_last)
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
    path.closeSubpath();
    painter.fillPath(path, QColor::fromRgba(st.block));
    // Each take but the first draws the line at its own top, which puts one divider between two
    // neighbours. The inset grows with the zoom, the thickness stays 1.
    if (!m_first) {
        const double inset = zoomed(kDividerInset);
        painter.fillRect(QRectF(inset, 0, std::max(0.0, box.width() - 2 * inset), 1), QColor::fromRgba(st.divider));
    }
}

} // namespace kestrevan
