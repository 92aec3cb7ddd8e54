/*
 * Turns one match into ready-made display strings and icon files, then lays them out as a card of
 * identity, date and figure rows with a hint below. The strings are worked out once, in the
 * constructor; build() only reads them, so it can tear the content down and make it again whenever
 * the UI scale changes. The row methods return widgets without a parent, which the layouts adopt.
 * A role icon widget at the end paints either the role's SVG or a person icon.
 */
#include "presentation/screens/analysis/game_analysis_widget/recent_match_tooltip/tool_tip_content_widget.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/recent_matches_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/date_formatter.h"
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "core/utils/number_text.h"
#include "presentation/screens/analysis/game_analysis_widget/game_analysis_layout.h"
#include "presentation/widgets/custom/perf_lines.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <exception>

namespace kestrevan {

namespace {

// A lookup's file, or "" when it gives nothing or its table entry is malformed.
template <typename Lookup> QString tooltipLookupFile(Lookup lookup)
{
    try {
        const std::optional<QString> path = lookup();
        // A lookup without a result and one with an empty path end the same way, as an empty file
        // name, so callers have a single case to handle.
        return path && !path->isEmpty() ? assetFile(*path) : QString();
    } catch (const std::exception &) {
        return {};
    }
}

double tooltipTextUnit()
{
    // Read on each call and not stored: the text styles below are passed as functions that ask for
    // the unit when they run.
    return UiScale::instance().textUnit();
}

DisplayText *tooltipText(const QString &text, DisplayText::StyleFn style, const QString &name,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    // Created without a parent; the layout it is added to gives it one, and with it an owner.
    auto *view = new DisplayText(text, std::move(style), alignment, 1);
    view->setObjectName(name);
    return view;
}

HeroPortrait *tooltipPicture(const QString &file, double size, double iconSize, double radius, const QString &name)
{
    const ToolTipContentStyle &style = toolTipContentStyle();
    auto *picture = new HeroPortrait(file, size, iconSize);
    picture->setObjectName(name);
    picture->setCornerRadius(radius);
    picture->setPlaceholderColors(style.placeholderFill, style.placeholderIcon);
    return picture;
}

} // namespace

// Fills the card's fields from the match and the separately passed result. Without a match, the
// hero, role, faction, date and duration come from a default model, while the four figures stay
// empty.
RecentMatchCardFields RecentMatchCardFields::of(const std::optional<GameAnalysisMatchModel> &match, bool won)
{
    const GameAnalysisMatchModel m = match.value_or(GameAnalysisMatchModel{});
    RecentMatchCardFields f;
    f.heroIconFile = tooltipLookupFile([&] { return HeroIconHelper::getHeroIconPath(m.heroId); });
    f.heroName = m.heroName;
    f.roleIconFile = tooltipLookupFile([&] { return RoleIconHelper::getRoleIconPath(m.role); });
    f.faction = m.isRadiant ? QStringLiteral("RADIANT") : QStringLiteral("DIRE");
    // An empty facet counts as none, so f.facet stays unset and identityRow() leaves out both the
    // facet's picture and its text. A facet whose icon lookup fails keeps its text and has only an
    // empty icon file.
    if (m.facet && !m.facet->isEmpty()) {
        f.facet = *m.facet;
        f.facetIconFile = tooltipLookupFile([&] { return FacetIconHelper::getFacetIconPath(*m.facet); });
    }
    f.date = DateFormatter::formatUnixDate(m.startTime);
    f.duration = DateFormatter::formatDurationString(m.duration);
    // Tells a real zero from no data: a match with 0 kills gives "0", an absent match gives an
    // empty string, though the default model could supply numbers too.
    if (match) {
        f.kills = QString::number(m.kills);
        f.deaths = QString::number(m.deaths);
        f.assists = QString::number(m.assists);
        f.score = realText(m.kestrevanScore);
    }
    // The flag and the word are set from the same argument, so the tag that receives both in
    // identityRow() can't contradict itself.
    f.won = won;
    f.result = won ? QStringLiteral("WIN") : QStringLiteral("LOSS");
    return f;
}

ToolTipContentWidget::ToolTipContentWidget(std::optional<GameAnalysisMatchModel> match, bool won, QWidget *parent)
    : QWidget(parent), m_fields(RecentMatchCardFields::of(match, won))
{
    setObjectName(QStringLiteral("recent-match-tooltip"));
    // The card only shows; the pointer stays with the point under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nothing else calls build(), so the first content as well as each later one comes through
    // this callback.
    UiScale::follow(this, [this] { build(); });
}

// Replaces the whole content with widgets sized for the current scale. The old children are
// deleted by hand because deleting a layout does not delete the widgets it arranged. A pointer
// taken from resultTag() before a rebuild is dangling afterwards and has to be fetched again.
void ToolTipContentWidget::build()
{
    // The gaps are scaled units: a change of units builds the content anew.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // Must come before the new layout is created: Qt refuses to install a layout on a widget that
    // still has one.
    delete layout();

    auto *column = game_analysis_layout::bare(new QVBoxLayout(this));
    const int gap = game_analysis_layout::heightPx(kSectionGap);
    column->addWidget(identityRow());
    column->addSpacing(gap);
    column->addWidget(dateRow());
    column->addSpacing(gap);
    auto *hairline = new PerfHairline;
    hairline->setObjectName(QStringLiteral("tooltip-hairline"));
    // One pixel at any scale, unlike the gaps around it.
    hairline->setFixedHeight(1);
    column->addWidget(hairline);
    column->addSpacing(gap);
    column->addWidget(figuresRow());
    column->addSpacing(gap);
    column->addWidget(tooltipText(kHint, [] { return AppTextStyles::smallAt(tooltipTextUnit()); },
                                  QStringLiteral("tooltip-hint")));
}

// Portrait on the left, result tag on the right, and between them a column that takes the
// remaining width: name and role above, faction and facet below.
QWidget *ToolTipContentWidget::identityRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tooltip-identity"));
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(row));
    layout->addWidget(tooltipPicture(m_fields.heroIconFile, kPortrait, kPersonIcon, kPortraitRadius,
                                     QStringLiteral("tooltip-hero-portrait")),
                      0, Qt::AlignVCenter);
    layout->addSpacing(game_analysis_layout::widthPx(kPortraitGap));

    auto *column = game_analysis_layout::bare(new QVBoxLayout);
    auto *nameRow = game_analysis_layout::bare(new QHBoxLayout);
    // Hero name and facet text come from the service: plain text, cut with an ellipsis.
    auto *name = tooltipText(m_fields.heroName, [] { return AppTextStyles::bodyStrongAt(tooltipTextUnit()); },
                             QStringLiteral("tooltip-hero-name"));
    // With an ignored width hint a long hero name cannot widen the card. It gets what is left once
    // the role icon, the portrait and the tag have their own widths.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(name, 1);
    nameRow->addSpacing(game_analysis_layout::widthPx(kSmallGap));
    auto *role = new RecentMatchRoleIcon(m_fields.roleIconFile);
    role->setObjectName(QStringLiteral("tooltip-role-icon"));
    nameRow->addWidget(role, 0, Qt::AlignVCenter);
    column->addLayout(nameRow);

    auto *factionRow = game_analysis_layout::bare(new QHBoxLayout);
    factionRow->addWidget(tooltipText(m_fields.faction, [] { return AppTextStyles::eyebrowAt(tooltipTextUnit()); },
                                      QStringLiteral("tooltip-faction")));
    if (m_fields.facet) {
        // This gap is in logical pixels, so it goes through zoomedPx() and not through widthPx()
        // like the other horizontal gaps here.
        const int facetGap = zoomedPx(kFacetGap);
        factionRow->addSpacing(facetGap);
        factionRow->addWidget(tooltipPicture(m_fields.facetIconFile, kFacetIcon, kFacetPersonIcon, kFacetRadius,
                                             QStringLiteral("tooltip-facet-icon")),
                              0, Qt::AlignVCenter);
        factionRow->addSpacing(facetGap);
        auto *facet = tooltipText(*m_fields.facet, [] { return AppTextStyles::smallAt(tooltipTextUnit()); },
                                  QStringLiteral("tooltip-facet"));
        // The facet text gives way like the hero name, so the faction before it keeps its full
        // width.
        facet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        factionRow->addWidget(facet, 1);
    } else {
        // Without a facet text to take up the spare width, the stretch does it and keeps the
        // faction at the left edge.
        factionRow->addStretch(1);
    }
    column->addLayout(factionRow);
    layout->addLayout(column, 1);

    layout->addSpacing(game_analysis_layout::widthPx(kSmallGap));
    // Set anew on each build, since the previous tag was deleted with the old content.
    m_resultTag = new PgaV3ResultTag(m_fields.won, m_fields.result);
    m_resultTag->setObjectName(QStringLiteral("tooltip-result"));
    layout->addWidget(m_resultTag, 0, Qt::AlignVCenter);
    return row;
}

QWidget *ToolTipContentWidget::dateRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tooltip-date-row"));
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(row));
    const QRgb color = toolTipContentStyle().dateText;
    // The colour is captured by value because the style function is kept by the texts and can run
    // after this method has returned. Date and duration share it.
    const auto style = [color] { return AppTextStyles::numberAt(tooltipTextUnit()).withColor(color); };
    auto *date = tooltipText(m_fields.date, style, QStringLiteral("tooltip-date"));
    // Only the date shrinks when space is short; the duration keeps its width at the right.
    date->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(date, 1);
    layout->addSpacing(game_analysis_layout::widthPx(kSmallGap));
    layout->addWidget(tooltipText(m_fields.duration, style, QStringLiteral("tooltip-duration"), Qt::AlignRight));
    return row;
}

// Lays out kills, deaths and assists with slashes between them, then a rule and the score. The
// equal stretches at both ends keep the group centred, whatever the number of digits.
QWidget *ToolTipContentWidget::figuresRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tooltip-figures"));
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(row));
    layout->addStretch(1);
    layout->addWidget(_stat(m_fields.kills, QStringLiteral("K")));
    layout->addWidget(_slash());
    layout->addWidget(_stat(m_fields.deaths, QStringLiteral("D")));
    layout->addWidget(_slash());
    layout->addWidget(_stat(m_fields.assists, QStringLiteral("A")));
    layout->addSpacing(game_analysis_layout::widthPx(kScoreGap));
    auto *rule = new PerfHairline(true);
    // Only the height follows the zoom; the rule stays one pixel wide.
    rule->setFixedSize(1, zoomedPx(kFigureRuleHeight));
    layout->addWidget(rule, 0, Qt::AlignVCenter);
    layout->addSpacing(game_analysis_layout::widthPx(kScoreGap));
    layout->addWidget(_stat(m_fields.score, QStringLiteral("SCORE")));
    layout->addStretch(1);
    return row;
}

QWidget *ToolTipContentWidget::_stat(const QString &value, const QString &label)
{
    auto *stat = new QWidget;
    // The label makes the outer name unique, "K" giving "tooltip-stat-k" and "SCORE" giving
    // "tooltip-stat-score". The value and label inside have the same names in every figure, so
    // look them up through this widget.
    stat->setObjectName(QStringLiteral("tooltip-stat-") + label.toLower());
    auto *column = game_analysis_layout::bare(new QVBoxLayout(stat));
    column->addWidget(tooltipText(value, [] { return AppTextStyles::numberAt(tooltipTextUnit()); },
                                  QStringLiteral("tooltip-stat-value"), Qt::AlignHCenter));
    column->addWidget(tooltipText(label, [] { return AppTextStyles::eyebrowAt(tooltipTextUnit()); },
                                  QStringLiteral("tooltip-stat-label"), Qt::AlignHCenter));
    return stat;
}

QWidget *ToolTipContentWidget::_slash()
{
    auto *slash = new QWidget;
    slash->setObjectName(QStringLiteral("tooltip-slash"));
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(slash));
    // Layout spacing takes whole pixels, so the scaled gap is rounded to the nearest: 4.6 becomes
    // 5.
    const int gap = int(std::lround(AppDimensions::spaceSmR()));
    layout->addSpacing(gap);
    const QRgb color = toolTipContentStyle().slash;
    layout->addWidget(tooltipText(QStringLiteral("/"),
                                  [color] { return AppTextStyles::numberAt(tooltipTextUnit()).withColor(color); },
                                  QStringLiteral("tooltip-slash-text"), Qt::AlignHCenter));
    layout->addSpacing(gap);
    return slash;
}

// Whether the file can be shown is settled once, here. An empty name skips the parsing, and a file
// that does not parse as SVG counts as missing, so paintEvent() needs no check of its own.
RecentMatchRoleIcon::RecentMatchRoleIcon(const QString &file, QWidget *parent)
    : QWidget(parent), m_file(file), m_showsPerson(file.isEmpty() || !QSvgRenderer(file).isValid())
{
    // The box is exactly sizeHint() in both directions; a layout neither stretches nor squeezes
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RecentMatchRoleIcon::sizeHint() const
{
    const int side = zoomedPx(ToolTipContentWidget::kRoleBox);
    return {side, side};
}

void RecentMatchRoleIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (!m_showsPerson) {
        QSvgRenderer renderer(m_file);
        QSizeF size = renderer.defaultSize();
        // Fits the picture into the box without distorting it. A 48 × 24 picture in a 20 × 20 box
        // becomes 20 × 10, and the line below centres it, starting at (0, 5).
        size.scale(box.size(), Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size));
        return;
    }
    // The person icon is smaller than the box: at zoom 1 it is 12 wide in a box of 20, which
    // leaves 4 on each side.
    const double icon = zoomed(ToolTipContentWidget::kPersonIcon);
    SvgIcon::paint(painter, QRectF(box.center() - QPointF(icon, icon) / 2, QSizeF(icon, icon)),
                   HeroPortrait::kPersonIconPath, toolTipContentStyle().placeholderIcon);
}

} // namespace kestrevan
