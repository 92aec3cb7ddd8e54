#pragma once

#include "data/models/game_analysis/game_analysis_stats_model.h"
#include "presentation/widgets/common/arranged.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace kestrevan {

class GameReviewBand;
class KdaFigure;
class OverallScoreCard;

// What the match history's header shows, as the screen reads it from its providers.
struct GameReviewHeaderData {
    // The first history page's statistics; none while no page is held.
    std::optional<GameAnalysisStatsModel> stats;
    // The profile's average score; 0 without profile statistics.
    double averageScore = 0.0;
    // The improvement's label and direction.
    QString improvementText;
    std::optional<bool> improvementPositive;
    // The profile hides the score's change.
    bool hidden = false;
    int totalMatchesAnalysed = 0;
};

// One statistic of the band.
struct GameReviewTile {
    QString title;
    QString value;

    friend bool operator==(const GameReviewTile &, const GameReviewTile &) = default;
};

// The top of the match history: a band of six statistics of the whole history with the most
// played role and hero, and the profile's score card beside it (from 600 px) or under it. It lays
// itself out by the width it is given; the six tiles share one row only on a desktop-wide window
// when the band is wide enough for them.
class GameReviewHeader final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static inline const QString kMissing = QStringLiteral("—");
    // Logical pixels at zoom 1.
    static constexpr double kCardWidth = 320;
    static constexpr double kCardMinHeight = 148;
    static constexpr double kStackedCardHeight = 220;
    static constexpr double kTileInset = 16;
    static constexpr double kTitleGap = 4;
    static constexpr double kRowInsetX = 16;
    static constexpr double kRowInsetY = 12;
    static constexpr double kLabelGap = 12;
    static constexpr double kDotGap = 10;
    static constexpr double kPortraitGap = 8;
    // Scaled width units between the band and the card.
    static constexpr double kGapUnits = 24;
    // Six tiles fit in a row from a band of kSixSlope × s + kSixBase pixels (s follows the text).
    static constexpr double kSixSlope = 579;
    static constexpr double kSixBase = 197;

    explicit GameReviewHeader(GameReviewHeaderData data, QWidget *parent = nullptr);

    // "ga-header-tile-" and the title as written.
    static QString tileKey(const QString &title);
    // A kills/deaths/assists text as five pieces with muted slashes; any other text whole.
    static KdaFigure *kdaFigure(const QString &text);
    // The six tiles in order; every value "—" without statistics.
    static QList<GameReviewTile> tiles(const std::optional<GameAnalysisStatsModel> &stats);
    // Whether six tiles share a row in a band of `bandWidth` on a desktop-wide window.
    static bool fitsSixInRow(bool desktop, double bandWidth);
    // s: the large number style's size ÷ 24.
    static double textScale();

    const GameReviewHeaderData &data() const { return m_data; }
    bool isWide() const { return m_wide; }
    bool isSixInRow() const;
    GameReviewBand *band() const { return m_band; }
    OverallScoreCard *scoreCard() const { return m_card; }
    QString mostPlayedRole() const;
    QString mostPlayedHero() const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    GameReviewBand *buildBand();
    QWidget *mostPlayedRow();
    static QWidget *numericTile(const GameReviewTile &tile);
    static QWidget *labelled(const GameReviewTile &tile, QWidget *figure);
    QWidget *heroPortrait() const;

    GameReviewHeaderData m_data;
    GameReviewBand *m_band = nullptr;
    OverallScoreCard *m_card = nullptr;
    mutable bool m_wide = true;
};

} // namespace kestrevan
