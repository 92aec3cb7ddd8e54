/*
 * Sets an identity card beside the score card and builds both once, in the constructor, from
 * m_data. identityCard() puts together the photo, the lines from identityLines(), the block from
 * rankBlock() and the coach line, while small helpers turn raw fields into display text. Missing
 * values become a substitute text or leave their part out. The UiScale callback here adjusts just
 * the spacing between the two cards.
 */
#include "presentation/screens/performance/performance_profile_widget/profile_card/profile_overview_card.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/custom_profile_image.h"
#include "presentation/widgets/display/coach_line.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The rank's name in 15 px title type on a 19 px line, tabular.
TextStyle profileRankNameStyle(QRgb color)
{
    // The line height is a multiple of the size: 15 × 19 / 15 = 19 px before zoom. The division
    // must stay in floating point, as whole numbers would give 1.
    TextStyle s = DsType::title();
    s.size = zoomed(15);
    s.height = 19.0 / 15.0;
    return s.withTabularFigures().withColor(color);
}

QPixmap profileRankEmblem(const QString &path)
{
    return QPixmap(assetFile(path));
}

} // namespace

ProfileOverviewCard::ProfileOverviewCard(ProfileOverviewData data, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_scoreCard = new OverallScoreCard(m_data.averageScore, m_data.matchCount, m_data.deltaText, m_data.deltaUp,
                                       showsDelta(m_data));
    // Ignored takes the width hints out of the reckoning, so the stretch shares alone decide the
    // split and a long player name cannot squeeze the score card.
    m_scoreCard->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QWidget *identity = identityCard();
    identity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(identity, kIdentityShares);
    row->addWidget(m_scoreCard, kScoreShares);
    UiScale::follow(this, [row] { row->setSpacing(qRound(AppDimensions::spaceLg())); });
}

std::optional<QString> ProfileOverviewCard::rankLabel(std::optional<int> rankInfo)
{
    const std::optional<QString> name =
        RankIconHelper::getRankName(rankInfo ? QString::number(*rankInfo) : QString());
    if (!name || name->isEmpty())
        return std::nullopt;
    const QString upper = name->toUpper();
    // A rank below 10 has no separate star digit, and a missing one must not be dereferenced
    // below; a name found for either is used as it is.
    if (!rankInfo || *rankInfo < 10)
        return upper;
    // The last digit is the star count. For 54 a name "Legend" becomes "LEGEND 4"; for 50 or 57
    // the digit is outside 1 to 5 and the name stands alone.
    const int stars = *rankInfo % 10;
    if (stars < 1 || stars > 5)
        return upper;
    // The shipped names already carry the stars ("Legend 4"); they are not added twice.
    const QString suffix = QStringLiteral(" %1").arg(stars);
    return upper.endsWith(suffix) ? upper : upper + suffix;
}

// Needs a finished load, a visible score and a known direction. has_value() asks whether the
// direction is known, not which it is, so a fall is shown as well.
bool ProfileOverviewCard::showsDelta(const ProfileOverviewData &data)
{
    return !data.deltaLoading && !data.scoreHidden && data.deltaUp.has_value();
}

// The separator is part of the suffix, so lastPlayedText() can append the result without a test
// and no dot is left hanging when there are no matches.
QString ProfileOverviewCard::matchesSuffix() const
{
    if (m_data.matchCount < 1)
        return {};
    return QStringLiteral(" · %1 matches in window").arg(m_data.matchCount);
}

// A missing day and an empty one read the same: with 20 matches the line is "Last played Not
// Available · 20 matches in window".
QString ProfileOverviewCard::lastPlayedText() const
{
    const QString day =
        m_data.lastPlayed && !m_data.lastPlayed->isEmpty() ? *m_data.lastPlayed : QStringLiteral("Not Available");
    return QStringLiteral("Last played ") + day + matchesSuffix();
}

QWidget *ProfileOverviewCard::identityCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(new CustomProfileImage(m_data.photoUrl, kAvatarSize, kAvatarSize, true), 0, Qt::AlignVCenter);
    addZoomedSpacing(top, 12);
    // The only stretch in this row: the text lines take the spare width, and the photo and rank
    // block keep their own.
    top->addWidget(identityLines(), 1, Qt::AlignVCenter);
    addZoomedSpacing(top, 16);
    top->addWidget(rankBlock(), 0, Qt::AlignVCenter);
    column->addLayout(top);

    addZoomedSpacing(column, 8);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain QWidget fills its area only with this flag on, using the Window colour of its
    // palette set below.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(tokens::borderStrong));
    divider->setPalette(palette);
    column->addWidget(divider);
    addZoomedSpacing(column, 8);

    auto *coach = new CoachLine(std::nullopt, m_data.coachSummary);
    coach->setObjectName(m_data.coachLineKey);
    column->addWidget(coach);
    // Spare height collects under the coach line, so the contents stay at the top when the score
    // card makes the row taller.
    column->addStretch(1);

    CustomContainerOptions options;
    options.paddingVertical = 12;
    options.paddingHorizontal = 20;
    options.backgroundColor = tokens::surfaceRaised;
    options.borderRadius = 2;
    options.borderColor = tokens::border;
    options.alignment = QPointF(-1, -1);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *card = new CustomContainer(inner, options);
    card->setObjectName(QStringLiteral("profile-identity-card"));
    return card;
}

QWidget *ProfileOverviewCard::identityLines()
{
    auto *lines = new QWidget;
    auto *column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DisplayText(m_data.playerName, [] { return DsType::title(); }, Qt::AlignLeft, 1));
    addZoomedSpacing(column, 2);
    auto *lastPlayed = new DisplayText(
        lastPlayedText(), [] { return DsType::smallTabular().withColor(tokens::textMuted); }, Qt::AlignLeft, 1);
    lastPlayed->setObjectName(QStringLiteral("profile-last-played"));
    column->addWidget(lastPlayed);
    return lines;
}

QWidget *ProfileOverviewCard::rankBlock()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("profile-rank-block"));
    auto *row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const std::optional<QString> path =
        m_data.rankInfo ? RankIconHelper::getRankIconPath(QString::number(*m_data.rankInfo)) : std::nullopt;
    // Without a path the emblem and its gap are both left out, so the texts stand alone. A path
    // whose picture fails to load still adds the label and the gap.
    if (path && !path->isEmpty()) {
        auto *emblem = new QLabel;
        emblem->setObjectName(QStringLiteral("profile-rank-emblem"));
        const int height = zoomedPx(kEmblemHeight);
        const QPixmap image = profileRankEmblem(*path);
        // An emblem that does not load leaves its room empty.
        if (!image.isNull())
            emblem->setPixmap(image.scaledToHeight(height, Qt::SmoothTransformation));
        // Just the height is fixed; the width follows the picture, whose proportions
        // scaledToHeight() keeps.
        emblem->setFixedHeight(height);
        row->addWidget(emblem, 0, Qt::AlignVCenter);
        addZoomedSpacing(row, 8);
    }

    const std::optional<QString> label = rankLabel(m_data.rankInfo);
    // Chosen from the optional label before value_or() puts kUnranked in its place, so the
    // substitute is muted and a real rank is strong.
    const QRgb color = label ? tokens::textStrong : tokens::textMuted;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new DisplayText(QStringLiteral("RANK"), [] { return DsType::eyebrow(); }, Qt::AlignRight, 1));
    auto *name =
        new DisplayText(label.value_or(kUnranked), [color] { return profileRankNameStyle(color); }, Qt::AlignRight, 1);
    name->setObjectName(QStringLiteral("profile-rank-name"));
    texts->addWidget(name);
    row->addLayout(texts);
    return block;
}

} // namespace kestrevan
