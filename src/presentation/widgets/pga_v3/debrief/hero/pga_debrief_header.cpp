/*
 * Stacks the coach's remark, the headline and, when there is text for it, the evidence. Whether
 * the last two animate is settled once, in the constructor, from what Reveal reports for this
 * match's id, and both reveals get that same answer. After that only arrange does work, giving the
 * three parts their places at a given width.
 */
#include "presentation/widgets/pga_v3/debrief/hero/pga_debrief_header.h"

#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/coach_line.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"

namespace kestrevan {

QString PgaDebriefHeader::revealId(qint64 matchId) { return QStringLiteral("debrief.headline.") + QString::number(matchId); }

QString PgaDebriefHeader::remarkFor(const QString &durationText)
{
    return QStringLiteral("Finished analyzing ") + durationText + QStringLiteral(" of replay");
}

PgaDebriefHeader::PgaDebriefHeader(qint64 matchId, const QString &headline, const QString &evidence,
                                   const QString &durationText, QWidget *parent)
    : Arranged<QWidget>(parent), m_atRest(Reveal::seen(revealId(matchId))),
      m_coach(new CoachLine(remarkFor(durationText), std::nullopt, this)),
      m_headline(new DisplayText(headline, [] { return DsType::headline(); }))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells a parent layout that the height depends on the width, since the texts can wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_headline->setObjectName(kHeadlineKey);
    m_headlineReveal = new Reveal(m_headline, {.animate = !m_atRest}, this);
    if (!evidence.isEmpty()) {
        m_evidence = new DisplayText(evidence, [] { return DsType::body(); });
        m_evidence->setObjectName(kEvidenceKey);
        m_evidence->setMaxWidth(kEvidenceMaxWidth);
        // Starts after the headline's reveal by kEvidenceDelay, so that the two rise one after the
        // other.
        m_evidenceReveal = new Reveal(m_evidence, {.delay = kEvidenceDelay, .animate = !m_atRest}, this);
    }
}

int PgaDebriefHeader::preferredWidth() const { return zoomedPx(kEvidenceMaxWidth); }

int PgaDebriefHeader::arrange(int width, bool apply) const
{
    // Without evidence text m_evidenceReveal is null and is still passed, so placeDebriefStack has
    // to accept an empty entry.
    return placeDebriefStack({{m_coach}, {m_headlineReveal, kHeadlineGap}, {m_evidenceReveal, kEvidenceGap}}, 0, 0,
                             width, apply);
}

} // namespace kestrevan
