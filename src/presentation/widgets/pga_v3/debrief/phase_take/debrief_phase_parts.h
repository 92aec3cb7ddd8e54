#pragma once

#include "core/theme/pga_debrief_styles.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_rules.h"

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class DisplayText;
class PgaV3ProofStat;
class PgaV3RadialPhaseScore;
class RevealGroup;
struct PGADetailsModel;
struct PgaV3PhaseTake;

// The verdict word in its colour inside a 1 px border of the same colour.
class DebriefVerdictTag final : public QWidget {
    Q_OBJECT

public:
    explicit DebriefVerdictTag(const DebriefVerdict &verdict, QWidget *parent = nullptr);

    const DebriefVerdict &verdict() const { return m_verdict; }
    QRgb color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DebriefVerdict m_verdict;
};

// The stand-in of an empty insight list: its title as a kit label over the text, indented.
class DebriefInsightEmpty final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kIndent = 14;
    static constexpr double kTitleGap = 6;

    DebriefInsightEmpty(const QString &title, const QString &text, QWidget *parent = nullptr);

    QString title() const;
    QString text() const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QWidget *m_title;
    DisplayText *m_text;
};

// What worked and what to fix in one phase, as verdict rows entering one after another.
class DebriefInsightBoxes {
public:
    static constexpr double kMaxWidth = 640;
    static constexpr double kRowGap = 10;
    static inline const QString kWorkedTitle = QStringLiteral("WHAT WORKED");
    static inline const QString kWorkedEmpty = QStringLiteral("Nothing standout here.");
    static inline const QString kFixTitle = QStringLiteral("WHAT TO FIX");
    static inline const QString kFixEmpty = QStringLiteral("No clear concerns this phase.");

    // None when both lists are empty.
    static RevealGroup *build(const PgaV3PhaseTake &take, const QString &revealId);
    static QString revealId(qint64 matchId, int index);
};

// The text side of a take: the numbered label with the verdict tag, the justification, the
// insights. At most 640 px wide.
class DebriefPhaseLeft final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 640;
    static constexpr double kTagGap = 10;
    static constexpr double kTagLineGap = 6;
    static constexpr double kGap = 12;

    DebriefPhaseLeft(int index, const PgaV3PhaseTake &take, qint64 matchId, QWidget *parent = nullptr);

    // "01 · 0 — 10 MIN".
    static QString labelFor(int index, const PgaV3PhaseTake &take);

    DisplayText *label() const { return m_label; }
    DebriefVerdictTag *tag() const { return m_tag; }
    DisplayText *justification() const { return m_justification; }
    RevealGroup *insights() const { return m_insights; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    DisplayText *m_label;
    DebriefVerdictTag *m_tag;
    DisplayText *m_justification;
    RevealGroup *m_insights;
};

// The proof card of a take: the phase score ring beside a strength and a concern, and how the
// phase is scored.
class DebriefPhaseProof final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRingSize = 112;
    static constexpr double kRingGap = 20;
    static constexpr double kGap = 12;
    static constexpr double kStatGap = 10;
    static inline const QString kStrength = QStringLiteral("STRENGTH");
    static inline const QString kConcern = QStringLiteral("CONCERN");
    static inline const QString kScoringTitle = QStringLiteral("How you are scored");

    DebriefPhaseProof(const PgaV3PhaseTake &take, const DebriefProofStats &proof, QWidget *parent = nullptr);

    PgaV3RadialPhaseScore *ring() const { return m_ring; }
    PgaV3ProofStat *strength() const { return m_strength; }
    PgaV3ProofStat *concern() const { return m_concern; }
    // The "How you are scored" box; none without a scoring note.
    QWidget *scoringBox() const { return m_scoring; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_card;
    PgaV3RadialPhaseScore *m_ring = nullptr;
    PgaV3ProofStat *m_strength = nullptr;
    PgaV3ProofStat *m_concern = nullptr;
    QWidget *m_scoring = nullptr;
};

} // namespace kestrevan
