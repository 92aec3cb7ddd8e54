/*
 * Turns one set of match statistics into a band of figures and a score card, and arranges the two
 * by the available width. The constructor builds the child widgets once from the data it is given;
 * after that only their arrangement changes. The arrange method first settles whether the card
 * stands beside the band, then the band's width, then whether six tiles fit in it, since each
 * answer depends on the one before. With apply off it only measures and leaves both children as
 * they are.
 */
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_header.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/match_history_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/json_errors.h"
#include "core/utils/number_text.h"
#include "core/utils/string_extensions.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_band.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/kda_figure.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/review_hero_portrait.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Shared by tiles and buildBand, which picks the KDA figure by comparing titles with this text.
const QString kReviewKdaTitle = QStringLiteral("avg KDA");

TextStyle reviewEyebrow()
{
    return AppTextStyles::eyebrowAt(UiScale::instance().textUnit());
}

TextStyle reviewFigure()
{
    return AppTextStyles::numberLgAt(UiScale::instance().textUnit());
}

TextStyle reviewTitle()
{
    return AppTextStyles::titleAt(UiScale::instance().textUnit());
}

} // namespace

GameReviewHeader::GameReviewHeader(GameReviewHeaderData data, QWidget *parent)
    : Arranged<QWidget>(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("ga-header"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on the width, as arrange can stack the card or split the tiles into two
    // rows, so a parent layout has to ask for it by width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_band = buildBand();
    m_band->setParent(this);
    m_card = new OverallScoreCard(m_data.averageScore, m_data.totalMatchesAnalysed, m_data.improvementText,
                                  m_data.improvementPositive, !m_data.hidden, this);
    // A change of the units moves the threshold of the six tiles.
    UiScale::follow(this, [this] {
        // The header's width may stay the same when the units change, so a resize can't be relied
        // on to arrange it again.
        updateGeometry();
        arrange(width(), true);
    });
}

QString GameReviewHeader::tileKey(const QString &title)
{
    return QStringLiteral("ga-header-tile-") + title;
}

KdaFigure *GameReviewHeader::kdaFigure(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    QList<KdaFigure::Piece> pieces;
    // "3 / 2 / 10" gives the pieces 3, /, 2, / and 10 without the blanks, while "—" splits into
    // one part and stays whole.
    if (parts.size() == 3) {
        const QRgb slash = gameReviewHeaderStyle().separator;
        pieces = {{parts[0].trimmed(), std::nullopt}, {QStringLiteral("/"), slash}, {parts[1].trimmed(), std::nullopt},
                  {QStringLiteral("/"), slash}, {parts[2].trimmed(), std::nullopt}};
    } else {
        pieces = {{text, std::nullopt}};
    }
    auto *figure = new KdaFigure(std::move(pieces), [] { return reviewFigure(); });
    figure->setObjectName(QStringLiteral("ga-header-kda"));
    return figure;
}

QList<GameReviewTile> GameReviewHeader::tiles(const std::optional<GameAnalysisStatsModel> &stats)
{
    // Without statistics the reader isn't called, so the win rate shows a bare dash and not a dash
    // with a percent sign.
    const auto value = [&stats](auto read) { return stats ? read(*stats) : kMissing; };
    // The order matters: the band finds tiles by index, and its weights give the fourth, the KDA,
    // the largest share of a single row.
    return {
        {QStringLiteral("total games"), value([](const auto &s) { return QString::number(s.totalGames); })},
        {QStringLiteral("games w/ kestrevan"), value([](const auto &s) { return QString::number(s.gamesWithKestrevan); })},
        {QStringLiteral("win rate"), value([](const auto &s) { return realText(s.winRate) + QLatin1Char('%'); })},
        {kReviewKdaTitle, value([](const auto &s) { return s.avgKda; })},
        {QStringLiteral("avg GPM"), value([](const auto &s) { return QString::number(s.avgGpm); })},
        {QStringLiteral("avg XPM"), value([](const auto &s) { return QString::number(s.avgXpm); })},
    };
}

double GameReviewHeader::textScale()
{
    // At a figure size of 24 the scale is 1; a style without a size gives 0, which leaves only the
    // base in the threshold.
    return reviewFigure().size.value_or(0.0) / 24.0;
}

// With text scale 1 and zoom 1 the threshold is 579 + 197 = 776, so on a desktop-wide window a
// band of 776 pixels takes six tiles in a row and one of 775 takes two rows.
bool GameReviewHeader::fitsSixInRow(bool desktop, double bandWidth)
{
    // The base is the tiles' insets and hairlines, which follow the zoom.
    return desktop && bandWidth >= kSixSlope * textScale() + zoomed(kSixBase);
}

bool GameReviewHeader::isSixInRow() const
{
    return m_band->isSixInRow();
}

QString GameReviewHeader::mostPlayedRole() const
{
    return m_data.stats ? StringExtensions::capitalize(m_data.stats->mostPlayedRole) : kMissing;
}

QString GameReviewHeader::mostPlayedHero() const
{
    return m_data.stats ? StringExtensions::capitalize(m_data.stats->mostPlayedHero.heroName) : kMissing;
}

GameReviewBand *GameReviewHeader::buildBand()
{
    QList<QWidget *> views;
    for (const GameReviewTile &tile : tiles(m_data.stats))
        views.append(tile.title == kReviewKdaTitle ? labelled(tile, kdaFigure(tile.value)) : numericTile(tile));
    return new GameReviewBand(std::move(views), mostPlayedRow());
}

QWidget *GameReviewHeader::numericTile(const GameReviewTile &tile)
{
    auto *figure = new DisplayText(tile.value, [] { return reviewFigure(); }, Qt::AlignLeft, 1);
    figure->setObjectName(QStringLiteral("ga-header-figure"));
    return labelled(tile, figure);
}

QWidget *GameReviewHeader::labelled(const GameReviewTile &tile, QWidget *figure)
{
    auto *view = new QWidget;
    view->setObjectName(tileKey(tile.title));
    auto *column = new QVBoxLayout(view);
    setZoomedMargins(column, QMargins(int(kTileInset), int(kTileInset), int(kTileInset), int(kTileInset)));
    column->setSpacing(0);
    // Equal stretches above and below centre the title and figure when another tile makes the row
    // higher.
    column->addStretch(1);
    auto *title = new DisplayText(tile.title.toUpper(), [] { return reviewEyebrow(); }, Qt::AlignLeft, 1);
    title->setObjectName(QStringLiteral("ga-header-title"));
    column->addWidget(title);
    addZoomedSpacing(column, int(kTitleGap));
    column->addWidget(figure);
    column->addStretch(1);
    return view;
}

QWidget *GameReviewHeader::heroPortrait() const
{
    QString file;
    if (m_data.stats) {
        try {
            // An id without an icon and one that raises JsonTypeError end the same way, with an
            // empty path, so the rest of the header is still built.
            file = HeroIconHelper::getHeroIconPath(m_data.stats->mostPlayedHero.heroId).value_or(QString());
        } catch (const JsonTypeError &) {
            file.clear();
        }
    }
    return new ReviewHeroPortrait(file.isEmpty() ? QString() : assetFile(file));
}

QWidget *GameReviewHeader::mostPlayedRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("ga-header-most-played"));
    auto *line = new QHBoxLayout(row);
    setZoomedMargins(line, QMargins(int(kRowInsetX), int(kRowInsetY), int(kRowInsetX), int(kRowInsetY)));
    line->setSpacing(0);
    auto *label = new DisplayText(QStringLiteral("MOST PLAYED"), [] { return reviewEyebrow(); }, Qt::AlignLeft, 1);
    // The fixed width policy keeps the label at its size hint, leaving the role and hero to
    // shrink.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(label, 0, Qt::AlignVCenter);
    addZoomedSpacing(line, int(kLabelGap));
    // Role and hero come from the service: plain text, and the two give way when room runs out.
    auto *role = new DisplayText(mostPlayedRole(), [] { return reviewTitle(); }, Qt::AlignLeft, 1);
    role->setObjectName(QStringLiteral("ga-header-role"));
    line->addWidget(role, 0, Qt::AlignVCenter);
    addZoomedSpacing(line, int(kDotGap));
    const QRgb muted = gameReviewHeaderStyle().separator;
    auto *dot = new DisplayText(QStringLiteral("·"), [muted] { return reviewTitle().withColor(muted); }, Qt::AlignLeft, 1);
    dot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    addZoomedSpacing(line, int(kDotGap));
    line->addWidget(heroPortrait(), 0, Qt::AlignVCenter);
    addZoomedSpacing(line, int(kPortraitGap));
    auto *hero = new DisplayText(mostPlayedHero(), [] { return reviewTitle(); }, Qt::AlignLeft, 1);
    hero->setObjectName(QStringLiteral("ga-header-hero"));
    line->addWidget(hero, 0, Qt::AlignVCenter);
    // Spare width goes to this stretch, which holds the pieces together at the left.
    line->addStretch(1);
    return row;
}

int GameReviewHeader::preferredWidth() const
{
    return m_band->sizeHint().width() + int(UiScale::instance().scaleWidth(kGapUnits)) + zoomedPx(kCardWidth);
}

int GameReviewHeader::arrange(int width, bool apply) const
{
    const ResponsiveContext context(this);
    const bool wide = !context.isMobile();
    const int gap = qRound(UiScale::instance().scaleWidth(kGapUnits));
    const int cardWidth = zoomedPx(kCardWidth);
    // A width of 300 with a gap of 24 and a card of 320 would give -44; the band's width stops at
    // zero instead.
    const int bandWidth = std::max(0, wide ? width - gap - cardWidth : width);
    const bool six = fitsSixInRow(context.isDesktop(), bandWidth);
    if (apply) {
        m_wide = wide;
        // The band gets its mode before its geometry, so a layout set off by the new size already
        // uses the right rows.
        m_band->setSixInRow(six);
        m_band->setFillHeight(wide);
    }
    // The row mode is passed in because a measuring pass doesn't switch the band, whose own flag
    // may still hold the earlier mode.
    const int bandHeight = m_band->heightFor(bandWidth, six);

    if (wide) {
        // Band and card share the larger height: at zoom 1 a band of 130 is raised to 148, and its
        // most played row takes the extra 18.
        const int height = std::max(bandHeight, zoomedPx(kCardMinHeight));
        if (apply) {
            m_band->setGeometry(0, 0, bandWidth, height);
            m_card->setGeometry(bandWidth + gap, 0, cardWidth, height);
        }
        return height;
    }
    const int cardHeight = zoomedPx(kStackedCardHeight);
    if (apply) {
        m_band->setGeometry(0, 0, width, bandHeight);
        m_card->setGeometry(0, bandHeight + gap, width, cardHeight);
    }
    // At zoom 1, a band 200 high with a gap of 24 gives 200 + 24 + 220 = 444.
    return bandHeight + gap + cardHeight;
}

} // namespace kestrevan
