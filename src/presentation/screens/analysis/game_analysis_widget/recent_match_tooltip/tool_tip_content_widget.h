#pragma once

#include "data/models/game_analysis/game_analysis_match_model.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

class PgaV3ResultTag;

// What the recent-match card says, from the plotted match (absent: the defaults of an empty card).
struct RecentMatchCardFields {
    // Files to load; empty when the lookup gives nothing.
    QString heroIconFile;
    QString heroName;
    QString roleIconFile;
    // "RADIANT" or "DIRE".
    QString faction;
    // The facet text as received, only when present and not empty.
    std::optional<QString> facet;
    QString facetIconFile;
    QString date;
    QString duration;
    QString kills;
    QString deaths;
    QString assists;
    QString score;
    bool won = false;
    // "WIN" or "LOSS".
    QString result;

    static RecentMatchCardFields of(const std::optional<GameAnalysisMatchModel> &match, bool won);
};

// The content of the card shown over a point of the recent matches graph: hero, role, faction and
// facet with the result tag, the date and length, the K/D/A and score figures, and the hint that a
// click opens the match. Texts from the service are plain text. It holds no state: a new card is
// built whenever the graph rebuilds.
class ToolTipContentWidget final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kHint = QStringLiteral("Click to view details");
    // Logical pixels (the gaps are scaled units).
    static constexpr double kPortrait = 40;
    static constexpr double kPortraitRadius = 2;
    static constexpr double kRoleBox = 20;
    static constexpr double kPersonIcon = 12;
    static constexpr double kFacetIcon = 12;
    static constexpr double kFacetPersonIcon = 10;
    static constexpr double kFacetRadius = 2;
    static constexpr double kFacetGap = 4;
    static constexpr double kFigureRuleHeight = 28;
    static constexpr double kSectionGap = 8;  // height units
    static constexpr double kPortraitGap = 8; // width units
    static constexpr double kSmallGap = 4;    // width units
    static constexpr double kScoreGap = 12;   // width units

    ToolTipContentWidget(std::optional<GameAnalysisMatchModel> match, bool won, QWidget *parent = nullptr);

    const RecentMatchCardFields &fields() const { return m_fields; }
    PgaV3ResultTag *resultTag() const { return m_resultTag; }

    // A figure: `value` over `label`, centred on each other.
    static QWidget *_stat(const QString &value, const QString &label);
    // The muted "/" between the K/D/A figures, with its side gaps.
    static QWidget *_slash();

private:
    void build();
    QWidget *identityRow();
    QWidget *dateRow();
    QWidget *figuresRow();

    RecentMatchCardFields m_fields;
    PgaV3ResultTag *m_resultTag = nullptr;
};

// The role icon centred in its box: the role's picture, or the person icon when there is none or
// it does not load.
class RecentMatchRoleIcon final : public QWidget {
    Q_OBJECT

public:
    explicit RecentMatchRoleIcon(const QString &file, QWidget *parent = nullptr);

    bool showsPerson() const { return m_showsPerson; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_file;
    bool m_showsPerson;
};

} // namespace kestrevan
