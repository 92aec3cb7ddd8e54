/*
 * Shows one hero's tally as a selectable card with portrait, name, games and wins, and reports the
 * hero id to the owner's callback on a tap. The labels are filled once in the constructor, and the
 * getters read them back. Selection is a flag the owner sets through setSelected(); the tap
 * handler does not change it. Fill and border are worked out from that flag at paint time, but the
 * glow is fixed in the tap options, so a change of selection has to rebuild those as well.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_hero_card.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/ri_benchmark_explorer_style.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_results.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_tiles.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// A missing icon and a thrown error both end as an empty path, so a failed lookup does not escape
// into the card's constructor.
QString riCardIconPath(int heroId)
{
    try {
        return HeroIconHelper::getHeroIconPath(heroId).value_or(QString());
    } catch (...) {
        // A hero record with a malformed path shows the placeholder like a missing picture.
        return {};
    }
}

} // namespace

RiHeroCard::RiHeroCard(const RiHeroTally &tally, bool selected, std::function<void(int heroId)> onPick,
                       QWidget *parent)
    : PressableTap({}, parent), m_tally(tally), m_selected(selected), m_onPick(std::move(onPick))
{
    m_portrait = new HeroPortrait(riCardIconPath(tally.heroId), kPortraitHeight, kPortraitIcon);
    m_portrait->setShape(kPortraitAspect, riBenchmarkExplorerStyle().radius);
    m_portrait->setPlaceholderColors(riBenchmarkExplorerStyle().placeholderFill, riBenchmarkExplorerStyle().placeholderIcon);
    const QRgb strong = riBenchmarkExplorerStyle().strong;
    m_name = riExplorerText(riExplorerHeroName(tally.heroId), &AppTextStyles::bodyStrongAt, strong, 1);
    // A tally of 12 games with 7 wins gives "12g" here and "7W" in the next tag.
    m_games = new PerfTag(QString::number(tally.gamesPlayed) + QLatin1Char('g'), true, PerfTone::neutral);
    m_wins = new PerfTag(QString::number(tally.wins()) + QLatin1Char('W'), true, PerfTone::radiant);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    setZoomedMargins(row, QMargins(kPadding, kPadding, kPadding, kPadding));
    row->addWidget(m_portrait, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, int(kColumnGap));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // This stretch and the one at the end of the column centre the text lines vertically beside
    // the portrait.
    column->addStretch(1);
    auto *mostPlayed = new QHBoxLayout;
    mostPlayed->setSpacing(0);
    // Added whatever the tally holds: the caller decides which heroes get a card with this tag.
    mostPlayed->addWidget(new PerfTag(QStringLiteral("Most played"), false, PerfTone::neutral));
    mostPlayed->addStretch(1);
    column->addLayout(mostPlayed);
    addZoomedSpacing(column, 4);
    column->addWidget(m_name);
    addZoomedSpacing(column, 4);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(0);
    tags->addWidget(m_games);
    addZoomedSpacing(tags, int(kTagGap));
    tags->addWidget(m_wins);
    tags->addStretch(1);
    column->addLayout(tags);
    column->addStretch(1);
    row->addLayout(column, 1);
    // Has to come after the column joins the row: only then do the widgets in the nested layouts
    // become children of the card and turn up in this search. Being transparent, they let a press
    // on the name or a tag reach the card itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    setOptions(optionsFor(selected));
    setAccessibleName(heroName());
    setObjectName(QStringLiteral("ri-hero-card-") + QString::number(tally.heroId));
    UiScale::follow(this, [this] {
        setMinimumHeight(zoomedPx(kPortraitHeight + 2 * kPadding));
        updateGeometry();
    });
}

// Used by the constructor and setSelected(). The glow follows the argument and stays until the
// next setOptions(), whereas fillColor() and borderColor() read m_selected during painting. Both
// lambdas capture this, so the options must not outlive the card.
PressableTapOptions RiHeroCard::optionsFor(bool selected)
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    PressableTapOptions options;
    options.onTap = [this] {
        // Calling an empty std::function would throw, so a card without a callback ignores the
        // tap.
        if (m_onPick)
            m_onPick(m_tally.heroId);
    };
    options.glowColor = selected ? style.cardSelected : style.cardHover;
    options.shape = CutShapeBorder(CutShapeBorder::kCutDefault);
    options.builder = [this](QPainter &painter, const QRectF &rect, WidgetStates states) {
        const QPainterPath outline = CutShapeBorder::pathFor(rect.adjusted(0.5, 0.5, -0.5, -0.5),
                                                             zoomed(CutShapeBorder::kCutDefault));
        // An unselected card has no fill, so whatever lies behind it shows through.
        if (const std::optional<QRgb> fill = fillColor())
            painter.fillPath(outline, QColor::fromRgba(*fill));
        painter.setPen(QPen(QColor::fromRgba(borderColor(states)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    };
    options.contentSize = QSize(zoomedPx(200), zoomedPx(kPortraitHeight + 2 * kPadding));
    return options;
}

void RiHeroCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // The flag changes first, so any paint from here on uses the new fill and border; the options
    // are then rebuilt for the new glow.
    m_selected = selected;
    setOptions(optionsFor(selected));
    update();
}

// Reads the label, so the constructor can call it only after m_name exists.
QString RiHeroCard::heroName() const
{
    return m_name->text();
}

QString RiHeroCard::gamesText() const
{
    return m_games->displayText();
}

QString RiHeroCard::winsText() const
{
    return m_wins->displayText();
}

QRgb RiHeroCard::borderColor(WidgetStates states) const
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    // Selection wins over hover, so the border of a selected card does not change under the
    // pointer.
    if (m_selected)
        return style.cardSelected;
    const bool lit = states.testFlag(WidgetState::Hovered) || states.testFlag(WidgetState::Pressed);
    return lit ? style.cardHover : style.cardBorder;
}

std::optional<QRgb> RiHeroCard::fillColor() const
{
    return m_selected ? std::optional<QRgb>(riBenchmarkExplorerStyle().cardSelectedFill) : std::nullopt;
}

} // namespace kestrevan
