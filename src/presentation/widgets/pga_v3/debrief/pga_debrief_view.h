#pragma once

#include "presentation/widgets/common/arranged.h"

#include <QHash>
#include <QWidget>

namespace kestrevan {

class DebriefHeroSection;
class DebriefPhaseTake;
class RevealGroup;
class TourAnchorRegistry;
struct PGADetailsModel;

// The screen's keys of the Debrief's sections ("debrief_hero", "debrief_laning",
// "debrief_midgame", "debrief_lategame"): entry → the key the section carries as its object name.
using PgaDebriefSectionKeys = QHash<QString, QString>;

// The Debrief tab of the analysis screen: the story of one match, the hero panel then one take
// per game phase, entering together the first time the match is shown in the process. Built from
// the record alone; it keeps nothing of it.
class PgaDebriefView final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kTop = 28;
    static constexpr double kBottom = 60;
    static constexpr double kTakesGap = 24;
    static constexpr std::chrono::milliseconds kStagger{60};
    static constexpr int kMaxStaggered = 4;
    static inline const QString kValueKey = QStringLiteral("debrief");
    static inline const QString kHeroKey = QStringLiteral("debrief_hero");
    static inline const QStringList kTakeKeys{QStringLiteral("debrief_laning"), QStringLiteral("debrief_midgame"),
                                              QStringLiteral("debrief_lategame")};

    // `anchors` (may be null) receives the match-summary and early-game tour anchors.
    PgaDebriefView(const PGADetailsModel &details, const PgaDebriefSectionKeys &sectionKeys,
                   TourAnchorRegistry *anchors = nullptr, QWidget *parent = nullptr);

    static QString revealId(qint64 matchId);
    // Every section key named after its entry.
    static PgaDebriefSectionKeys defaultSectionKeys();

    RevealGroup *panels() const { return m_panels; }
    DebriefHeroSection *hero() const { return m_hero; }
    QList<DebriefPhaseTake *> takes() const { return m_takes; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    DebriefHeroSection *m_hero;
    QList<DebriefPhaseTake *> m_takes;
    RevealGroup *m_panels;
};

} // namespace kestrevan
