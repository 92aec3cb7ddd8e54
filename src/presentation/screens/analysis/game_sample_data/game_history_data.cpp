/*
 * Turns analysed matches into the cells of table rows, in two stages. First rows() has prepare()
 * work out the texts, flags and portrait path of each match and stores them in a builder; later,
 * running the builder makes the widgets through buildRow and one function per cell. The cell
 * functions share a few helpers for icons, text, centring and gaps. Icon and portrait sizes are
 * set inside UiScale::follow callbacks, so they are computed from the current scale rather than
 * kept as fixed pixels.
 */
#include "presentation/screens/analysis/game_sample_data/game_history_data.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/match_history_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/date_formatter.h"
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "core/utils/json_errors.h"
#include "core/utils/number_text.h"
#include "presentation/screens/analysis/game_sample_data/copyable_match_id.h"
#include "presentation/screens/analysis/game_sample_data/faction_leaf.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace kestrevan {

namespace {

// Logical pixels at zoom 1.
constexpr double kHistoryPortrait = 40;
constexpr double kHistoryPortraitIcon = 20;
constexpr double kHistoryPortraitRadius = 2;
constexpr double kHistoryFacetRadius = 2;
constexpr double kHistoryFacetPlaceholderIcon = 10;
constexpr int kHistoryCellIcon = 16;
constexpr int kHistoryTrendIcon = 20;
constexpr int kHistoryIconGap = 4;
// Applied above and below the hero cell only, so with the 40 pixel portrait the cell is at least
// 64 high at zoom 1 (12 + 40 + 12).
constexpr int kHistoryRowPadding = 12;
// Scaled units.
constexpr double kHistoryRoleIcon = 14;
// Serves both ways: across, before the facet icon, and down, between the name line and the match
// id. Both go through scaleWidth, so they grow with the width scale.
constexpr double kHistorySmallGap = 4;

const QString kHistoryClockIcon = QStringLiteral(":/assets/icons/clock.svg");
const QString kHistoryThumbUpIcon = QStringLiteral(":/assets/icons/thumb_up.svg");
const QString kHistoryThumbDownIcon = QStringLiteral(":/assets/icons/thumb_down.svg");
const QString kHistoryTrendUpIcon = QStringLiteral(":/assets/icons/trending_up.svg");
const QString kHistoryTrendDownIcon = QStringLiteral(":/assets/icons/trending_down.svg");

// Room that follows the screen-size scaler, appended like `addSpacing`.
void addScaledSpacing(QBoxLayout *layout, std::function<double()> pixels)
{
    // The spacer starts at zero and gets its size only in the callback below. The layout owns it
    // once added, so it must not be deleted here.
    auto *spacer = new QSpacerItem(0, 0);
    layout->addSpacerItem(spacer);
    UiScale::follow(layout, [layout, spacer, pixels = std::move(pixels)] {
        const int room = qRound(pixels());
        // The room is fixed along the layout's direction and zero across it: a gap of 8 is 8 by 0
        // in a row and 0 by 8 in a column.
        if (layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft)
            spacer->changeSize(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        else
            spacer->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A layout caches its items' sizes, so without this a resized spacer would not take
        // effect.
        layout->invalidate();
    });
}

// A lookup of the game data; a table entry of the wrong kind counts as none.
template <typename Lookup> std::optional<QString> historyLookup(Lookup lookup)
{
    // Only a wrong JSON type is turned into no value; another exception passes through to the
    // caller.
    try {
        return lookup();
    } catch (const JsonTypeError &) {
        return std::nullopt;
    }
}

QWidget *historyIcon(const QString &path, QRgb tint, int size, const char *name)
{
    auto *icon = new SvgIconView(path, tint);
    icon->setObjectName(QString::fromLatin1(name));
    UiScale::follow(icon, [icon, size] { icon->setFixedSize(zoomedPx(size), zoomedPx(size)); });
    return icon;
}

DisplayText *historyText(const QString &text, std::function<TextStyle()> style, const char *name,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new DisplayText(text, std::move(style), alignment, 1);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A cell whose content sits centred in its width.
QWidget *historyCentred(const QList<QWidget *> &parts, int gap)
{
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    for (int i = 0; i < parts.size(); ++i) {
        // Gaps go between parts only: two parts get one gap, a single part none, whatever gap was
        // passed.
        if (i > 0)
            addZoomedSpacing(row, gap);
        row->addWidget(parts[i], 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return cell;
}

} // namespace

QList<TableRowBuilder> GameHistoryData::rows(const QList<GameAnalysisMatchModel> &matches,
                                             std::optional<double> averageScore)
{
    QList<TableRowBuilder> rows;
    rows.reserve(matches.size());
    for (const GameAnalysisMatchModel &match : matches) {
        const GameHistoryRowValues values = prepare(match, averageScore);
        // The builder holds its own copy of the values, so it can run after the match list is
        // gone, and running it twice makes two separate sets of widgets.
        rows.append([values] { return buildRow(values); });
    }
    return rows;
}

// A missing average counts as 0 and a tie counts as above: 60 against 60 gives true, 59.5 against
// 60 gives false, and a score of 0 with no average gives true.
bool GameHistoryData::isAtOrAboveAverage(double score, std::optional<double> averageScore)
{
    // A NaN difference compares false.
    return score - averageScore.value_or(0.0) >= 0;
}

GameHistoryRowValues GameHistoryData::prepare(const GameAnalysisMatchModel &match, std::optional<double> averageScore)
{
    GameHistoryRowValues values;
    values.match = match;
    values.atOrAboveAverage = isAtOrAboveAverage(match.kestrevanScore, averageScore);
    const std::optional<QString> portrait = historyLookup([&] { return HeroIconHelper::getHeroIconPath(match.heroId); });
    // The fallback covers three cases: no path found, a table entry of the wrong type, and an
    // empty path.
    values.portraitPath = portrait && !portrait->isEmpty() ? *portrait : kFallbackPortrait;
    // A missing facet becomes an empty string, which heroNameLine takes as a sign to leave the
    // facet icon out.
    values.facet = match.facet.value_or(QString());
    values.won = match.isWon();
    values.netWorthText = QString::number(match.netWorth);
    values.scoreText = realText(match.kestrevanScore);
    values.dateText = DateFormatter::formatUnixDate(match.startTime);
    values.timeText = DateFormatter::formatUnixTime(match.startTime);
    return values;
}

TextStyle GameHistoryData::heroNameStyle()
{
    return gameHistoryRowStyle().heroName();
}

TextStyle GameHistoryData::strongNumberStyle()
{
    return gameHistoryRowStyle().strongNumber();
}

QList<QWidget *> GameHistoryData::buildRow(const GameHistoryRowValues &values)
{
    // The order here must match the table's columns. The cells are made without a parent, so
    // whoever runs the builder has to take them over.
    return {
        heroCell(values),   resultBadge(values),  durationCell(values), kdaCell(values),
        netWorthCell(values), coachedCell(values), scoreCell(values),    dateTimeCell(values),
    };
}

// Portrait and leaf are placed by hand in a plain widget, since a box layout would set them side
// by side instead of one over the other.
QWidget *GameHistoryData::heroPortrait(const GameHistoryRowValues &values)
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    auto *stack = new QWidget;
    stack->setObjectName(QStringLiteral("hero-portrait-stack"));
    auto *portrait = new HeroPortrait(assetFile(values.portraitPath), kHistoryPortrait, kHistoryPortraitIcon,
                                      Qt::AlignCenter, stack);
    portrait->setObjectName(QStringLiteral("hero-portrait"));
    portrait->setCornerRadius(kHistoryPortraitRadius);
    portrait->setPlaceholderColors(st.placeholderFill, st.placeholderIcon);
    // Made after the portrait, as a later sibling is drawn on top in Qt; swapping the two would
    // put the leaf underneath.
    auto *leaf = new FactionLeaf(values.match.isRadiant, stack);
    // Both children must be resized here with the stack, because no layout does it for them. At
    // zoom 1 the leaf takes 18 of the portrait's 40 pixels each way.
    UiScale::follow(stack, [stack, portrait, leaf] {
        const int side = zoomedPx(kHistoryPortrait);
        stack->setFixedSize(side, side);
        portrait->setGeometry(0, 0, side, side);
        // Over the portrait's top-left corner.
        leaf->setGeometry(QRect(QPoint(0, 0), leaf->sizeHint()));
    });
    return stack;
}

QWidget *GameHistoryData::heroNameLine(const GameHistoryRowValues &values)
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The name comes from the service: plain text, and the first to shrink.
    DisplayText *name = historyText(values.match.heroName, [] { return heroNameStyle(); }, "hero-name");
    row->addWidget(name, 0, Qt::AlignVCenter);
    addScaledSpacing(row, [] { return AppDimensions::spaceSm(); });
    const std::optional<QString> rolePath = historyLookup([&] { return RoleIconHelper::getRoleIconPath(values.match.role); });
    // A role without an icon is simply left out, whereas a facet that is set but has no known icon
    // still gets its widget below, with an empty path and the placeholder colours.
    if (rolePath && !rolePath->isEmpty()) {
        auto *role = new SvgIconView(assetFile(*rolePath), st.roleIcon);
        role->setObjectName(QStringLiteral("role-icon"));
        UiScale::follow(role, [role] {
            const double side = UiScale::instance().scaleWidth(kHistoryRoleIcon);
            role->setFixedSize(qRound(side), qRound(side));
        });
        row->addWidget(role, 0, Qt::AlignVCenter);
    }
    if (!values.facet.isEmpty()) {
        addScaledSpacing(row, [] { return UiScale::instance().scaleWidth(kHistorySmallGap); });
        const QString facetPath =
            historyLookup([&] { return FacetIconHelper::getFacetIconPath(values.facet); }).value_or(QString());
        auto *facet = new HeroPortrait(facetPath.isEmpty() ? QString() : assetFile(facetPath), kHistoryRoleIcon,
                                       kHistoryFacetPlaceholderIcon);
        facet->setObjectName(QStringLiteral("facet-icon"));
        facet->setCornerRadius(kHistoryFacetRadius);
        facet->setPlaceholderColors(st.placeholderFill, st.placeholderIcon);
        // These table icon dimensions decide the final size, not the size handed to the
        // constructor above.
        UiScale::follow(facet, [facet] {
            facet->setFixedSize(qRound(AppDimensions::tableIconWidth()), qRound(AppDimensions::tableIconHeight()));
        });
        row->addWidget(facet, 0, Qt::AlignVCenter);
    }
    // Spare room goes after the icons; when room runs out only the name gives way (the icons are fixed).
    row->addStretch(1);
    return line;
}

QWidget *GameHistoryData::heroCell(const GameHistoryRowValues &values)
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("hero-cell"));
    auto *row = new QHBoxLayout(cell);
    setZoomedMargins(row, QMargins(0, kHistoryRowPadding, 0, kHistoryRowPadding));
    row->setSpacing(0);
    row->addWidget(heroPortrait(values), 0, Qt::AlignVCenter);
    addScaledSpacing(row, [] { return AppDimensions::spaceMd(); });

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(heroNameLine(values));
    addScaledSpacing(column, [] { return UiScale::instance().scaleWidth(kHistorySmallGap); });
    auto *matchId = new CopyableMatchId(values.match.matchId);
    // Left alignment keeps the id at its own width instead of stretching it over the column, so a
    // click beside it does not count as a copy.
    column->addWidget(matchId, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    return cell;
}

QWidget *GameHistoryData::resultBadge(const GameHistoryRowValues &values)
{
    auto *tag = new PgaV3ResultTag(values.won);
    tag->setObjectName(QStringLiteral("result-tag"));
    return historyCentred({tag}, 0);
}

QWidget *GameHistoryData::durationCell(const GameHistoryRowValues &values)
{
    const QRgb muted = gameHistoryRowStyle().muted;
    DisplayText *text = historyText(values.match.duration, [] { return AppTextStyles::number(); }, "duration-text");
    return historyCentred({historyIcon(kHistoryClockIcon, muted, kHistoryCellIcon, "duration-icon"), text},
                          kHistoryIconGap);
}

QWidget *GameHistoryData::kdaCell(const GameHistoryRowValues &values)
{
    return historyText(values.match.kda, [] { return strongNumberStyle(); }, "kda-text", Qt::AlignCenter);
}

QWidget *GameHistoryData::netWorthCell(const GameHistoryRowValues &values)
{
    const QRgb win = gameHistoryRowStyle().win;
    return historyText(values.netWorthText, [win] { return AppTextStyles::number().withColor(win); }, "net-worth-text",
                       Qt::AlignCenter);
}

QWidget *GameHistoryData::coachedCell(const GameHistoryRowValues &values)
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    // Icon, word and colour hang on the same flag, so they cannot disagree.
    const bool coached = values.match.coached;
    const QRgb color = coached ? st.win : st.loss;
    QWidget *icon = historyIcon(coached ? kHistoryThumbUpIcon : kHistoryThumbDownIcon, color, kHistoryCellIcon,
                                "coached-icon");
    DisplayText *word = historyText(coached ? QStringLiteral("Yes") : QStringLiteral("No"),
                                    [color] { return AppTextStyles::bodyStrong().withColor(color); }, "coached-text");
    return historyCentred({icon, word}, kHistoryIconGap);
}

QWidget *GameHistoryData::scoreCell(const GameHistoryRowValues &values)
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    // Colour and trend compare the score with the average and ignore the match result, so a lost
    // match can show a green upward trend: 65 against an average of 60, for example.
    const bool up = values.atOrAboveAverage;
    const QRgb color = up ? st.win : st.loss;
    DisplayText *text =
        historyText(values.scoreText, [color] { return AppTextStyles::number().withColor(color); }, "score-text");
    QWidget *icon = historyIcon(up ? kHistoryTrendUpIcon : kHistoryTrendDownIcon, color, kHistoryTrendIcon, "score-icon");
    return historyCentred({text, icon}, kHistoryIconGap);
}

// The date sits above the time; both texts were made in prepare from the same start time, and the
// muted colour is captured by value for the smaller line.
QWidget *GameHistoryData::dateTimeCell(const GameHistoryRowValues &values)
{
    const QRgb muted = gameHistoryRowStyle().muted;
    auto *cell = new QWidget;
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(historyText(values.dateText, [] { return strongNumberStyle(); }, "date-text", Qt::AlignCenter));
    column->addWidget(historyText(values.timeText, [muted] { return gameHistoryRowStyle().smallNumber(muted); },
                                  "time-text", Qt::AlignCenter));
    return cell;
}

} // namespace kestrevan
