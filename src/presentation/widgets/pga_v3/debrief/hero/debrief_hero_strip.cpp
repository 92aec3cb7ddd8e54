/*
 * Builds a row of hero facts from child widgets that Qt box layouts place, while the small figures
 * and labels are drawn by hand. Each painted widget measures its text in sizeHint() and draws it
 * in paintEvent() through the same style helpers, so a change to one has to be matched in the
 * other. Text styles are built afresh on each call and so follow the current debrief style and
 * zoom, but the strip's height, spacings and texts are set once in its constructor.
 */
#include "presentation/widgets/pga_v3/debrief/hero/debrief_hero_strip.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_debrief_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/debrief/debrief_fit_text.h"
#include "presentation/widgets/pga_v3/debrief/hero/pga_v3_hero_portrait.h"

#include <QBoxLayout>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Unscaled sizes that go through zoomed() where they are used. The paddings only enlarge the
// badge's size hint; paintEvent() centres its text, so the padding appears as the room left around
// it.
constexpr double kHeroBadgePadX = 14;
constexpr double kHeroBadgePadY = 6;
constexpr double kHeroBadgeGap = 2;

// The colour is a parameter so that one line of figures can mix colours. It doesn't alter the text
// width, which lets the size hints measure with a single colour.
TextStyle heroFigureStyle(QRgb color) { return PgaV3TextStyles::numberLg({.color = color}); }

TextStyle heroWordStyle(QRgb color)
{
    TextStyle style = pgaV3Face(fonts::kRajdhani, zoomed(11), 700, color);
    style.letterSpacing = 1.4;
    return style;
}

TextStyle heroNameStyle() { return pgaV3Face(fonts::kRajdhani, zoomed(20), 700, pgaDebriefStyle().textPrimary); }

TextStyle heroRoleStyle()
{
    TextStyle style = pgaV3Face(fonts::kRajdhani, zoomed(11), 600, pgaDebriefStyle().textSecondary);
    style.letterSpacing = 1.2;
    return style;
}

} // namespace

// --- DebriefTeamChip -------------------------------------------------------------------------

PgaV3Pill *DebriefTeamChip::create(PgaDebriefTeam team, QWidget *parent)
{
    // A player without a side leaves the switch and gets null, so callers must test the result
    // before adding it to a layout.
    switch (team) {
    case PgaDebriefTeam::radiant:
        return new PgaV3Pill(QStringLiteral("Radiant"), PgaV3PillVariant::win, parent);
    case PgaDebriefTeam::dire:
        return new PgaV3Pill(QStringLiteral("Dire"), PgaV3PillVariant::loss, parent);
    case PgaDebriefTeam::none:
        break;
    }
    return nullptr;
}

// --- DebriefStatTile -------------------------------------------------------------------------

DebriefStatTile::DebriefStatTile(const QString &label, QWidget *value, QWidget *parent)
    : QWidget(parent), m_label(label), m_value(value)
{
    m_value->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The style goes in as a function, so the colour and zoom are read when it runs and not when the
// tile is built.
DebriefStatTile::DebriefStatTile(const QString &label, const QString &value, QWidget *parent)
    : DebriefStatTile(label,
                      new DebriefFitText(value, [] { return heroFigureStyle(pgaDebriefStyle().textPrimary); },
                                         Qt::AlignHCenter),
                      parent)
{
}

QSize DebriefStatTile::sizeHint() const
{
    // The tile is as wide as the wider of value and label. Text widths are fractional and rounded
    // up, so a label of 61.3 px asks for 62 and isn't cut.
    const QSize value = m_value->sizeHint();
    const TextStyle label = PgaV3TextStyles::label();
    return {std::max(value.width(), int(std::ceil(TextPainter::width(label, m_label)))),
            value.height() + zoomedPx(kGap) + int(std::ceil(label.lineHeight()))};
}

void DebriefStatTile::resizeEvent(QResizeEvent *)
{
    const QSize value = m_value->sizeHint();
    const int total = sizeHint().height();
    // Centres value and label as one block: in a tile 72 px high, content of 50 px starts at 11. A
    // tile shorter than its content starts at 0, so the overflow falls at the bottom.
    const int top = std::max(0, (height() - total) / 2);
    const int w = std::min(width(), value.width());
    // A fitting text gets the full tile width because it centres and shrinks itself. Another
    // widget keeps its hinted width and is centred here: 80 px wide in a tile of 120 starts at 20.
    // In a tile narrower than the value it is cut to the tile's width and starts at 0.
    m_value->setGeometry(qobject_cast<DebriefFitText *>(m_value) ? 0 : (width() - w) / 2, top,
                         qobject_cast<DebriefFitText *>(m_value) ? width() : w, value.height());
}

void DebriefStatTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle label = PgaV3TextStyles::label();
    // The label hangs from the geometry that resizeEvent() gave the value, so the two stay
    // together. QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the
    // first row below it.
    const QRect value = m_value->geometry();
    TextPainter::draw(painter, QRectF(0, value.bottom() + 1 + zoomed(kGap), width(), label.lineHeight()),
                      Qt::AlignHCenter | Qt::AlignTop, m_label, label);
}

// --- DebriefKda ------------------------------------------------------------------------------

DebriefKda::DebriefKda(qint64 kills, qint64 deaths, qint64 assists, QWidget *parent)
    : QWidget(parent),
      m_parts{QString::number(kills), QStringLiteral("/"), QString::number(deaths), QStringLiteral("/"),
              QString::number(assists)}
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The parts already hold the slashes, so 7, 2 and 11 join to "7/2/11".
QString DebriefKda::text() const { return m_parts.join(QString()); }

QSize DebriefKda::sizeHint() const
{
    const TextStyle style = heroFigureStyle(pgaDebriefStyle().textPrimary);
    return {int(std::ceil(TextPainter::width(style, text()))), int(std::ceil(style.lineHeight()))};
}

void DebriefKda::paintEvent(QPaintEvent *)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = std::max(0.0, (width() - sizeHint().width()) / 2.0);
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        // Slashes sit at the odd indexes of m_parts, which is what picks the muted colour.
        // Changing the order or number of parts in the constructor must keep that alternation.
        const TextStyle style = heroFigureStyle(i % 2 ? st.textMuted : st.textPrimary);
        const double w = TextPainter::width(style, m_parts[i]);
        // The rectangle is 1 px wider than the measured text as slack for rounding, while x
        // advances by the bare width, so no gap opens between the parts.
        TextPainter::draw(painter, QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_parts[i], style);
        x += w;
    }
}

// --- DebriefWinLossBadge ---------------------------------------------------------------------

DebriefWinLossBadge::DebriefWinLossBadge(bool won, qint64 ownScore, qint64 enemyScore, QWidget *parent)
    : QWidget(parent), m_won(won), m_own(ownScore), m_enemy(enemyScore)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DebriefWinLossBadge::scoreLine() const
{
    return QString::number(m_own) + QStringLiteral(" : ") + QString::number(m_enemy);
}

QRgb DebriefWinLossBadge::color() const
{
    return pgaDebriefStyle().toneColor(m_won ? PgaDebriefTone::good : PgaDebriefTone::bad);
}

QSize DebriefWinLossBadge::sizeHint() const
{
    // Measures the joined score line, whereas paintEvent() draws it in three runs with its own
    // copy of the " : " separator. Both must use the same separator or the hint no longer matches
    // the drawing.
    const QSizeF line = TextPainter::size(heroFigureStyle(color()), scoreLine());
    const QSizeF verdict = TextPainter::size(heroWordStyle(color()), word());
    return {int(std::ceil(std::max(line.width(), verdict.width()) + 2 * zoomed(kHeroBadgePadX))),
            int(std::ceil(line.height() + zoomed(kHeroBadgeGap) + verdict.height() + 2 * zoomed(kHeroBadgePadY)))};
}

void DebriefWinLossBadge::paintEvent(QPaintEvent *)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fill of 0 is a fully transparent QRgb, so only the border shows in the result's colour.
    paintPgaV3Box(painter, rect(), 0, color(), 2);
    const TextStyle score = heroFigureStyle(color());
    const TextStyle colon = heroFigureStyle(st.textMuted);
    const QString own = QString::number(m_own);
    const QString mid = QStringLiteral(" : ");
    const QString enemy = QString::number(m_enemy);
    const double lineWidth =
        TextPainter::width(score, own) + TextPainter::width(colon, mid) + TextPainter::width(score, enemy);
    const double lineHeight = score.lineHeight();
    const TextStyle wordStyle = heroWordStyle(color());
    // Score, gap and word are centred as one block, so the text stays in the middle if the badge
    // is given more room than it asked for.
    const double total = lineHeight + zoomed(kHeroBadgeGap) + wordStyle.lineHeight();
    const double top = (height() - total) / 2;
    double x = (width() - lineWidth) / 2;
    // Three runs are drawn from left to right because the colon is muted while both scores take
    // the result's colour.
    for (const auto &[text, style] : {std::pair{own, score}, std::pair{mid, colon}, std::pair{enemy, score}}) {
        const double w = TextPainter::width(style, text);
        TextPainter::draw(painter, QRectF(x, top, w + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text, style);
        x += w;
    }
    TextPainter::draw(painter, QRectF(0, top + lineHeight + zoomed(kHeroBadgeGap), width(), wordStyle.lineHeight()),
                      Qt::AlignHCenter | Qt::AlignTop, word(), wordStyle);
}

// --- DebriefHeroStrip ------------------------------------------------------------------------

QString DebriefHeroStrip::roleShortName(CoachRole role) { return coach_roles::label(role).toUpper(); }

// Most children are created without a parent; adding them to the layouts below hands them to the
// widget that owns the layout, and with it their deletion.
DebriefHeroStrip::DebriefHeroStrip(const Inputs &inputs, QWidget *parent)
    : QWidget(parent), m_portrait(new PgaV3HeroPortrait(inputs.heroName, inputs.heroId, kHeight)),
      m_badge(new DebriefWinLossBadge(inputs.won, inputs.ownScore, inputs.enemyScore)),
      m_roleText(roleShortName(inputs.role))
{
    setFixedHeight(zoomedPx(kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *identity = new QWidget;
    auto *names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(zoomedPx(4));
    // Equal stretches above and below keep the name, role and chip centred vertically, with or
    // without the chip.
    names->addStretch(1);
    names->addWidget(new DebriefFitText(inputs.heroName, [] { return heroNameStyle(); }));
    names->addWidget(new DebriefFitText(m_roleText, [] { return heroRoleStyle(); }));
    m_teamChip = DebriefTeamChip::create(inputs.team);
    if (m_teamChip)
        names->addWidget(m_teamChip, 0, Qt::AlignLeft);
    names->addStretch(1);
    auto *identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(zoomedPx(12));
    identityRow->addWidget(m_portrait);
    // The names layout has no parent widget until here; joining the row moves its labels and chip
    // under the identity widget.
    identityRow->addLayout(names, 1);

    auto *figures = new QWidget;
    auto *figuresRow = new QHBoxLayout(figures);
    figuresRow->setContentsMargins(0, 0, 0, 0);
    figuresRow->setSpacing(zoomedPx(kTileGap));
    // The K/D/A value is a ready widget that keeps its text size, while the duration goes in as
    // text and can shrink to fit.
    m_tiles = {new DebriefStatTile(QStringLiteral("K / D / A"), new DebriefKda(inputs.kills, inputs.deaths, inputs.assists)),
               new DebriefStatTile(QStringLiteral("MATCH TIME"), inputs.durationText)};
    for (DebriefStatTile *tile : m_tiles)
        figuresRow->addWidget(tile, 1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(zoomedPx(kPartGap));
    // The stretches 5 and 4 share the width left after dividers, gaps and badge: 900 px splits
    // into about 500 and 400, as far as the minimum sizes allow. The badge has stretch 0 and keeps
    // its hinted size.
    row->addWidget(identity, 5);
    row->addWidget(new PgaV3Divider);
    row->addWidget(figures, 4);
    row->addWidget(new PgaV3Divider);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
}

} // namespace kestrevan
