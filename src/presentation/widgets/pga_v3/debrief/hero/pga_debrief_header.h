#pragma once

#include "presentation/widgets/common/arranged.h"

#include <QWidget>

namespace kestrevan {

class CoachLine;
class DisplayText;
class Reveal;

// The Debrief's opening: the coach's byline, the headline verdict and the analysis summary. The
// headline and summary rise in the first time a match's headline is shown in the process and
// stand at rest on every later showing.
class PgaDebriefHeader final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kHeadlineGap = 12;
    static constexpr double kEvidenceGap = 8;
    static constexpr double kEvidenceMaxWidth = 720;
    static constexpr std::chrono::milliseconds kEvidenceDelay{60};
    static inline const QString kHeadlineKey = QStringLiteral("debrief-headline");
    static inline const QString kEvidenceKey = QStringLiteral("debrief-evidence");

    PgaDebriefHeader(qint64 matchId, const QString &headline, const QString &evidence, const QString &durationText,
                     QWidget *parent = nullptr);

    static QString revealId(qint64 matchId);
    // "Finished analyzing 42:10 of replay".
    static QString remarkFor(const QString &durationText);

    bool isAtRest() const { return m_atRest; }
    CoachLine *coachLine() const { return m_coach; }
    DisplayText *headline() const { return m_headline; }
    // None without a summary text.
    DisplayText *evidence() const { return m_evidence; }
    Reveal *headlineReveal() const { return m_headlineReveal; }
    Reveal *evidenceReveal() const { return m_evidenceReveal; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    bool m_atRest;
    CoachLine *m_coach;
    DisplayText *m_headline;
    DisplayText *m_evidence = nullptr;
    Reveal *m_headlineReveal;
    Reveal *m_evidenceReveal = nullptr;
};

} // namespace kestrevan
