/*
 * Builds the win-rate card: a header with the total match count over two mirrored tiles, one for
 * each faction. The card derives the match counts from wins and losses and passes them down, while
 * the win rates come from the caller and are shown as given. Each tile sets a sphere and its name
 * label beside a column of chips. The label, the chips and the pill are all FactionBox widgets,
 * which measure and paint their text runs themselves. A run holds its style as a function, called
 * at each measure and paint, so sizeHint() and paintEvent() must work from the same runs.
 */
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/faction_winrate_card.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/faction_winrate_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_sphere.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

using Unit = ZoomedSpacing::Unit;

constexpr double kFactionBoxRadius = 2;
constexpr double kFactionBoxBorder = 0.5;
// The least room between the two ends of a spread box.
constexpr double kSpreadGap = 8;
constexpr double kSphereSize = 104;

// Carries the font's ascent in the top margin and its descent in the bottom one; left and right
// are unused.
QMarginsF fontExtent(const TextStyle &style)
{
    const QFontMetricsF metrics(style.font());
    return {0, metrics.ascent(), 0, metrics.descent()};
}

} // namespace

FactionBox::FactionBox(QSizeF padding, QRgb fill, QRgb border, QList<FactionRun> runs, bool spread, QWidget *parent)
    : QWidget(parent), m_padding(padding), m_fill(fill), m_border(border), m_runs(std::move(runs)), m_spread(spread)
{
    // A spread box takes all the width it is offered, so its two ends can move apart; the other
    // kind keeps to its text. The height is fixed for both.
    setSizePolicy(spread ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        // Both calls are needed: the new hint may lead to the same size, and then only update()
        // brings the repaint.
        updateGeometry();
        update();
    });
}

QStringList FactionBox::texts() const
{
    QStringList texts;
    for (const FactionRun &run : m_runs)
        texts.append(run.text);
    return texts;
}

QList<TextStyle> FactionBox::styles() const
{
    QList<TextStyle> styles;
    for (const FactionRun &run : m_runs)
        styles.append(run.style());
    return styles;
}

// Horizontal and vertical padding scale separately, unlike the border and the radius, which use
// the common zoom.
QMarginsF FactionBox::padding() const
{
    const UiScale &scale = UiScale::instance();
    const double x = scale.scaleWidth(m_padding.width());
    const double y = scale.scaleHeight(m_padding.height());
    return {x, y, x, y};
}

QSize FactionBox::sizeHint() const
{
    double width = 0;
    double height = 0;
    double ascent = 0;
    double descent = 0;
    for (const FactionRun &run : m_runs) {
        const TextStyle style = run.style();
        const QSizeF size = TextPainter::size(style, run.text);
        width += size.width();
        height = std::max(height, size.height());
        const QMarginsF extent = fontExtent(style);
        ascent = std::max(ascent, extent.top());
        descent = std::max(descent, extent.bottom());
    }
    // Keeps the two ends from touching at the smallest width; a single run needs no gap.
    if (m_spread && m_runs.size() > 1)
        width += zoomed(kSpreadGap);
    // On a shared baseline the line needs the largest ascent plus the largest descent, which can
    // exceed every single run: 12 + 3 and 10 + 5 are both 15 high, but together they need 12 + 5 =
    // 17.
    if (!m_spread)
        height = std::max(height, ascent + descent);
    const QMarginsF pad = padding();
    // Rounded up, since rounding down could cut the text: 40.2 becomes 41.
    return {int(std::ceil(width + pad.left() + pad.right())), int(std::ceil(height + pad.top() + pad.bottom()))};
}

void FactionBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = zoomed(kFactionBoxBorder);
    // The pen is centred on the outline, so the box is pulled in by half the border (0.25 at zoom
    // 1) to keep the whole line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const double radius = zoomed(kFactionBoxRadius);
    painter.setPen(QPen(QColor::fromRgba(m_border), border));
    painter.setBrush(QColor::fromRgba(m_fill));
    painter.drawRoundedRect(box, radius, radius);

    const QRectF content = QRectF(rect()) - padding();
    if (m_runs.isEmpty())
        return;
    // The first run goes to the left edge and the last to the right, each centred vertically by
    // its own height rather than on a common baseline. A single run stays at the left.
    if (m_spread) {
        TextPainter::draw(painter, content, Qt::AlignLeft | Qt::AlignVCenter, m_runs.first().text, m_runs.first().style());
        if (m_runs.size() > 1)
            TextPainter::draw(painter, content, Qt::AlignRight | Qt::AlignVCenter, m_runs.last().text, m_runs.last().style());
        return;
    }
    // One line: every run on a shared baseline, the line centred in the box.
    double width = 0;
    double ascent = 0;
    double descent = 0;
    for (const FactionRun &run : m_runs) {
        const TextStyle style = run.style();
        width += TextPainter::width(style, run.text);
        const QMarginsF extent = fontExtent(style);
        ascent = std::max(ascent, extent.top());
        descent = std::max(descent, extent.bottom());
    }
    // Half of the spare width goes before the line: runs of 10 and 30 in a content width of 60
    // start 10 from its left.
    double x = content.left() + (content.width() - width) / 2;
    // Centres the joint ascent and descent, then steps down to the baseline: with height 20,
    // ascent 12 and descent 4 it lies at 2 + 12 = 14 below the content's top.
    const double baseline = content.top() + (content.height() - ascent - descent) / 2 + ascent;
    for (const FactionRun &run : m_runs) {
        const TextStyle style = run.style();
        TextPainter::drawAtBaseline(painter, QPointF(x, baseline), run.text, style);
        // Runs follow each other without a gap; any space between them has to be part of their
        // text.
        x += TextPainter::width(style, run.text);
    }
}

namespace {

// The list order decides the side: a spread box draws its first entry at the left.
QList<FactionRun> ordered(FactionRun label, FactionRun value, bool labelFirst)
{
    return labelFirst ? QList<FactionRun>{std::move(label), std::move(value)}
                      : QList<FactionRun>{std::move(value), std::move(label)};
}

} // namespace

// `reversed` puts the count at the left and the label at the right. Fill and border are the same
// colour at different opacities.
FactionChip::FactionChip(const QString &label, int value, QRgb color, bool reversed, QWidget *parent)
    : FactionBox(QSizeF(12, 8), argb::withOpacity(color, 0.07), argb::withOpacity(color, 0.22),
                 ordered({label, [] { return factionWinrateStyle().chipLabel(); }},
                         {QString::number(value), [] { return factionWinrateStyle().count(21); }}, !reversed),
                 true, parent),
      m_color(color)
{
}

// Takes `labelFirst`, the opposite sense of the `reversed` flag of FactionChip.
MatchesChip::MatchesChip(int count, bool labelFirst, QWidget *parent)
    : FactionBox(QSizeF(12, 7), argb::withOpacity(factionWinrateStyle().neutral, 0.025),
                 argb::withOpacity(factionWinrateStyle().neutral, 0.05),
                 ordered({QStringLiteral("MATCHES"), [] { return factionWinrateStyle().matchesLabel(1.2); }},
                         {QString::number(count), [] { return factionWinrateStyle().count(17); }}, labelFirst),
                 true, parent)
{
}

// Not spread, so count and word sit together on one baseline; the two spaces that begin the word
// make the gap between them.
MatchesPill::MatchesPill(int count, QWidget *parent)
    : FactionBox(QSizeF(10, 4), argb::withOpacity(factionWinrateStyle().neutral, 0.04),
                 argb::withOpacity(factionWinrateStyle().neutral, 0.08),
                 {{QString::number(count), [] { return factionWinrateStyle().count(13); }},
                  {QStringLiteral("  MATCHES"), [] { return factionWinrateStyle().matchesLabel(1.0); }}},
                 false, parent)
{
    setObjectName(QStringLiteral("faction-matches-pill"));
}

FactionTile::FactionTile(const QString &name, QRgb lightColor, QRgb color, int winRate, int wins, int losses,
                         int matches, bool isRadiant, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(isRadiant ? QStringLiteral("faction-tile-radiant") : QStringLiteral("faction-tile-dire"));
    auto *spacing = new ZoomedSpacing(this);

    m_sphereColumn = new QWidget;
    auto *sphereColumn = new QVBoxLayout(m_sphereColumn);
    sphereColumn->setContentsMargins(0, 0, 0, 0);
    sphereColumn->setSpacing(0);
    m_sphere = new LiquidSphere(winRate, lightColor, color, kSphereSize);
    sphereColumn->addWidget(m_sphere, 0, Qt::AlignHCenter);
    // Gaps go in along with the widgets, so each such call has to stay between the two widgets it
    // separates.
    spacing->add(sphereColumn, 10, Unit::Height);
    // The colour is captured by value, because the style function still runs after this
    // constructor has returned.
    m_label = new FactionBox(QSizeF(10, 4), argb::withOpacity(color, 0.1), argb::withOpacity(color, 0.35),
                             {{name.toUpper(), [color] { return factionWinrateStyle().sideName(color); }}}, false);
    sphereColumn->addWidget(m_label, 0, Qt::AlignHCenter);

    m_chipColumn = new QWidget;
    auto *chips = new QVBoxLayout(m_chipColumn);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(0);
    // For Radiant the labels stand at the left and the counts at the right; Dire is the mirror
    // image.
    m_wins = new FactionChip(QStringLiteral("WINS"), wins, color, !isRadiant);
    m_losses = new FactionChip(QStringLiteral("LOSSES"), losses, factionWinrateStyle().losses, !isRadiant);
    // Passes isRadiant as it is, where the chips above pass its negation, so the labels of all
    // three line up on one side.
    m_matches = new MatchesChip(matches, isRadiant);
    chips->addWidget(m_wins);
    spacing->add(chips, 8, Unit::Height);
    chips->addWidget(m_losses);
    spacing->add(chips, 8, Unit::Height);
    chips->addWidget(m_matches);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sphere goes to the card's outer edge on either side.
    if (isRadiant) {
        // The sphere column keeps its own width and the chips take the rest.
        row->addWidget(m_sphereColumn, 0, Qt::AlignVCenter);
        spacing->add(row, 12, Unit::Width);
        row->addWidget(m_chipColumn, 1, Qt::AlignVCenter);
    } else {
        row->addWidget(m_chipColumn, 1, Qt::AlignVCenter);
        spacing->add(row, 12, Unit::Width);
        row->addWidget(m_sphereColumn, 0, Qt::AlignVCenter);
    }
}

FactionWinrateCard::FactionWinrateCard(int radiantWinRate, int direWinRate, int radiantWins, int radiantLosses,
                                       int direWins, int direLosses, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("faction-winrate-card"));
    const FactionWinrateStyle &st = factionWinrateStyle();
    auto *content = new QWidget;
    auto *spacing = new ZoomedSpacing(content);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    // The panel's padding is in the scaler's units: 24 high, 24 wide.
    UiScale::follow(content, [column] {
        const UiScale &scale = UiScale::instance();
        // Layout margins are whole pixels, so the scaled padding is rounded: 26.4 becomes 26.
        const int x = int(std::lround(scale.scaleWidth(24)));
        const int y = int(std::lround(scale.scaleHeight(24)));
        column->setContentsMargins(x, y, x, y);
    });

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *title = new DisplayText(QStringLiteral("Faction Winrate"), [] { return AppTextStyles::factionWinrateTitle(); },
                                  Qt::AlignLeft, 1);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    // The total over both sides: 30 wins and 20 losses with 25 and 25 give 100, while each tile
    // shows its own 50.
    m_pill = new MatchesPill(radiantWins + radiantLosses + direWins + direLosses);
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(header);
    spacing->add(column, 24, Unit::Width);

    auto *tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(0);
    m_radiant = new FactionTile(QStringLiteral("Radiant"), st.radiant.light, st.radiant.color, radiantWinRate,
                                radiantWins, radiantLosses, radiantWins + radiantLosses, true);
    m_dire = new FactionTile(QStringLiteral("Dire"), st.dire.light, st.dire.color, direWinRate, direWins, direLosses,
                             direWins + direLosses, false);
    // Equal stretch factors divide the width left beside the gap evenly between the tiles.
    tiles->addWidget(m_radiant, 1);
    spacing->add(tiles, 14, Unit::Width);
    tiles->addWidget(m_dire, 1);
    column->addLayout(tiles);

    CustomContainerOptions options;
    options.showGradient = true;
    options.hasInnerShadow = true;
    // The container adds no padding, because the content's layout already carries the scaled one;
    // otherwise the two would add up.
    options.paddingVertical = 0;
    options.paddingHorizontal = 0;
    options.alignment = QPointF(-1, -1);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *panel = new CustomContainer(content, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    // Takes the spare height, so the panel stays at the top and is not stretched.
    outer->addStretch(1);
}

} // namespace kestrevan
