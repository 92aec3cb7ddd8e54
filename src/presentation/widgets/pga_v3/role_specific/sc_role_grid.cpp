/*
 * Lays out scorecard role cards in a 12-column grid that packs again as its width changes. The
 * grid turns its width into a mode, has the cards' stat counts packed into rows, turns each row
 * into pixel boxes and asks a cached card for its height in each box. A card hands its area to one
 * content widget: a tile for a single stat, or a titled card around equal inner columns. Each
 * arrange() here uses the same arithmetic to measure and to place, and moves children only when
 * `apply` is true. Measuring can still build cards, which is why the grid's caches are mutable.
 */
#include "presentation/widgets/pga_v3/role_specific/sc_role_grid.h"

#include "core/scorecard/sc_caption.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/sc_scorecard_style.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"
#include "presentation/widgets/pga_v3/scorecard/sc_verdict_marks.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_frame.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Tells Qt that the widget's preferred height depends on its width, so the height is taken from
// heightForWidth() rather than from a fixed hint.
void roleGridPolicy(QWidget *widget)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
}

// The wrapping group of a tile: its own height follows its layout's.
class RoleTileGroup final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    // Dereferences the layout, so the group must have one before it is measured; the tile's
    // constructor creates it right after the group.
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }
};

// Inner columns of a role card, equal widths a gutter apart, each stacking its run from the top.
class RoleCardColumns final : public Arranged<QWidget> {
public:
    explicit RoleCardColumns(QList<PhaseColumn *> columns) : m_columns(std::move(columns))
    {
        roleGridPolicy(this);
        for (PhaseColumn *column : m_columns)
            column->setParent(this);
    }

    const QList<PhaseColumn *> &columns() const { return m_columns; }

protected:
    // Sums the columns' own widths and the gutters between them: columns of 200 and 300 at zoom 1
    // give 500 + 24 = 524.
    int preferredWidth() const override
    {
        int width = 0;
        for (PhaseColumn *column : m_columns)
            width += column->sizeHint().width();
        return width + int(m_columns.size() - 1) * zoomedPx(ScRoleCard::kColumnGap);
    }

    int arrange(int width, bool apply) const override
    {
        const QList<std::pair<int, int>> cells = scEqualCells(int(m_columns.size()), width, zoomedPx(ScRoleCard::kColumnGap));
        int height = 0;
        for (int i = 0; i < m_columns.size(); ++i) {
            // An empty column, such as the third when four items go into three columns, counts as
            // 0 high but still takes its share of the width.
            const int h = m_columns[i]->items().isEmpty() ? 0 : m_columns[i]->heightForWidth(cells[i].second);
            if (apply)
                m_columns[i]->setGeometry(cells[i].first, 0, cells[i].second, h);
            // The tallest column sets the height; shorter ones keep their own height and stay at
            // the top.
            height = std::max(height, h);
        }
        return height;
    }

private:
    QList<PhaseColumn *> m_columns;
};

} // namespace

// --- ScRoleTile ------------------------------------------------------------------------------

ScRoleTile::ScRoleTile(const QString &title, const std::optional<QString> &tooltip, ScKvInput row, QWidget *parent)
    : Arranged<QWidget>(parent), m_row(std::move(row))
{
    roleGridPolicy(this);
    // The card's tooltip wins over the row's. If both are missing or empty the tip is an empty
    // string, for which the title row makes no icon.
    const QString tip = tooltip && !tooltip->isEmpty() ? *tooltip : m_row.tooltip.value_or(QString());
    m_header = scTitleRow(title, tip, this);
    m_group = new RoleTileGroup(this);
    auto *wrap = new WrapLayout(kItemGap, kLineGap, m_group);
    wrap->setCenteredAcross(true);
    const QRgb color = valueColor();
    m_value = new DisplayText(m_row.value, [color] { return PgaV3TextStyles::numberLg({.color = color}); });
    wrap->addWidget(m_value);
    if (m_row.outOf) {
        m_outOf = new DisplayText(ScKv::kOutOfSeparator + *m_row.outOf, [] {
            return PgaV3TextStyles::number({.color = scScorecardStyle().textMuted, .size = kOutOfSize});
        });
        wrap->addWidget(m_outOf);
    }
    if (m_row.verdict) {
        m_pill = new ScVerdictPill(*m_row.verdict);
        wrap->addWidget(m_pill);
    }
    // With an empty caption m_caption stays null, and arrange() then leaves out both the text and
    // the gap above it.
    const QString caption = captionFor(title, m_row);
    if (!caption.isEmpty())
        m_caption = new DisplayText(caption, &ScScorecardStyle::caption, Qt::AlignLeft, 0, this);
    setAccessibleName(title + QStringLiteral(": ") + m_row.value);
    // A zoom change need not change this widget's size, so no resize may follow; the children are
    // placed again here at the current width with the new insets and gaps.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        arrange(width(), true);
    });
}

QString ScRoleTile::captionFor(const QString &title, const ScKvInput &row)
{
    const QString caption = scCaption(row.scoreKey);
    if (!caption.isEmpty())
        return caption;
    // The label is dropped when it would only repeat the heading: "damage" under "Damage" gives no
    // caption.
    return row.label.compare(title, Qt::CaseInsensitive) == 0 ? QString() : row.label;
}

QRgb ScRoleTile::valueColor() const
{
    const ScScorecardStyle &st = scScorecardStyle();
    return m_row.verdict ? st.verdictColor(m_row.verdict->tone) : st.textPrimary;
}

int ScRoleTile::preferredWidth() const
{
    const int content = std::max({m_header->sizeHint().width(), m_group->sizeHint().width(),
                                  m_caption ? m_caption->sizeHint().width() : 0});
    return content + 2 * zoomedPx(kInset);
}

int ScRoleTile::arrange(int width, bool apply) const
{
    const int inset = zoomedPx(kInset);
    // Kept at 1 or more so that the children are never measured at a zero or negative width. At
    // zoom 1 a tile 200 wide leaves 200 - 32 = 168.
    const int inner = std::max(1, width - 2 * inset);
    int top = inset;
    const int header = m_header->heightForWidth(inner);
    if (apply)
        m_header->setGeometry(inset, top, inner, header);
    top += header + zoomedPx(kValueGap);
    const int group = m_group->heightForWidth(inner);
    if (apply)
        m_group->setGeometry(inset, top, inner, group);
    top += group;
    if (m_caption) {
        top += zoomedPx(kCaptionGap);
        const int caption = m_caption->heightForWidth(inner);
        if (apply)
            m_caption->setGeometry(inset, top, inner, caption);
        top += caption;
    }
    // `top` already includes the upper inset, so this adds the lower one. At zoom 1 the total is
    // 16 + header + 12 + group + 16, plus 6 + caption when there is one.
    return top + inset;
}

void ScRoleTile::paintEvent(QPaintEvent *)
{
    const ScScorecardStyle &st = scScorecardStyle();
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.surfaceFill, st.surfaceBorder, st.radius);
}

// --- ScRoleCard ------------------------------------------------------------------------------

std::vector<int> ScRoleCard::runSizes(int items, int columns)
{
    if (items < 1)
        return {};
    if (columns < 2 || items < 2)
        return {items};
    // Division rounded up, so that `columns` runs always hold all items: 7 in 3 gives (7 + 2) / 3
    // = 3 and the runs 3, 3, 1.
    const int run = (items + columns - 1) / columns;
    std::vector<int> sizes;
    int left = items;
    for (int j = 0; j < columns; ++j) {
        // Once the items are used up this takes 0, which keeps the later columns in the list as
        // empty ones instead of shortening it.
        const int take = std::clamp(left, 0, run);
        sizes.push_back(take);
        left -= take;
    }
    return sizes;
}

ScRoleCard::ScRoleCard(const ScRoleCardSpec &spec, int columns, QWidget *parent)
    : Arranged<QWidget>(parent), m_columns(columns)
{
    roleGridPolicy(this);
    if (spec.isSingleStat()) {
        // A single stat has exactly one block with one row, so both first() calls have an element
        // to return.
        m_content = new ScRoleTile(spec.title, spec.tooltip, spec.blocks.first().rows.first(), this);
        return;
    }
    QList<QWidget *> items;
    // Flattens the blocks into one list of items in reading order. A block without rows adds
    // nothing, so its title is not shown either.
    for (const ScRoleBlock &block : spec.blocks)
        for (int r = 0; r < block.rows.size(); ++r) {
            auto *row = new ScKv(block.rows[r]);
            if (r == 0 && block.title) {
                // The sub-heading and its row form one item, so the cut into columns cannot part
                // them, and the pair counts as one in runSizes().
                auto *titled = new PhaseColumn;
                titled->add(new ScSubhead(*block.title));
                titled->add(row);
                items.append(titled);
            } else {
                items.append(row);
            }
        }
    QList<PhaseColumn *> inner;
    // Runs on across the columns. The run sizes add up to the number of items, so each item is
    // placed once and the index stays in range.
    int next = 0;
    for (int size : runSizes(int(items.size()), columns)) {
        auto *column = new PhaseColumn;
        for (int i = 0; i < size; ++i)
            column->add(items[next++]);
        inner.append(column);
    }
    m_content = new ScCard(spec.title, spec.tooltip, new RoleCardColumns(inner), this);
}

// m_content is either a tile or a titled card, set once in the constructor, so exactly one of
// tile() and card() is non-null while it lives.
ScRoleTile *ScRoleCard::tile() const { return qobject_cast<ScRoleTile *>(m_content); }

ScCard *ScRoleCard::card() const { return qobject_cast<ScCard *>(m_content); }

QList<QList<QWidget *>> ScRoleCard::columnItems() const
{
    QList<QList<QWidget *>> result;
    // The cast relies on the constructor, which gives the titled card a RoleCardColumns as its
    // child; a change there must be matched here. For a tile the result is an empty list.
    if (ScCard *c = card())
        for (PhaseColumn *column : static_cast<RoleCardColumns *>(c->child())->columns())
            result.append(column->items());
    return result;
}

int ScRoleCard::preferredWidth() const { return m_content->sizeHint().width(); }

int ScRoleCard::arrange(int width, bool apply) const
{
    const int height = preferredHeight(m_content, width);
    if (apply)
        m_content->setGeometry(0, 0, width, height);
    return height;
}

// --- ScRoleGrid ------------------------------------------------------------------------------

ScRoleGrid::ScRoleGrid(QList<ScRoleCardSpec> cards, QWidget *parent)
    : Arranged<QWidget>(parent), m_cards(std::move(cards))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ScRoleGridMode ScRoleGrid::modeFor(double width)
{
    // Both bounds are inclusive: 1100 gives thirds, 1099 gives halves, 640 still gives halves.
    if (width >= 1100)
        return ScRoleGridMode::thirds;
    if (width >= 640)
        return ScRoleGridMode::halves;
    return ScRoleGridMode::single;
}

QList<std::pair<int, int>> ScRoleGrid::boxesFor(const QList<ScRolePlacement> &row, int width, int gutter)
{
    // Below eleven gutters' width the unit is 0 rather than negative: cards keep their gutters.
    const double unit = std::max(0.0, double(width - (kGridColumns - 1) * gutter) / kGridColumns);
    QList<std::pair<int, int>> boxes;
    int column = 0;
    for (const ScRolePlacement &p : row) {
        // Edges are rounded rather than widths, so rounding errors do not add up along the row.
        // For 1100 px, gutter 12 and three cards of span 4, the unit is 968 / 12 = 80.67 and the
        // boxes are 0 + 359, 371 + 358 and 741 + 359, which ends exactly at 1100.
        const int left = int(std::lround(column * (unit + gutter)));
        const int right = int(std::lround((column + p.span) * (unit + gutter) - gutter));
        boxes.append({left, std::max(0, right - left)});
        column += p.span;
    }
    return boxes;
}

QList<QList<ScRolePlacement>> ScRoleGrid::packFor(int width) const
{
    QList<int> counts;
    for (const ScRoleCardSpec &card : m_cards)
        counts.append(card.statCount());
    // Dividing by the zoom turns real pixels into design pixels for the breakpoints: 1200 px at
    // zoom 1.5 count as 800 and give halves.
    return scPackRoleCards(counts, modeFor(width / UiScale::instance().zoom()));
}

QList<QList<ScRolePlacement>> ScRoleGrid::placements() const { return packFor(width()); }

// Null for an index that was not placed, and for every index before the first applying layout.
ScRoleCard *ScRoleGrid::cardAt(int index) const { return m_shown.value(index); }

ScRoleCard *ScRoleGrid::cardFor(int index, int columns) const
{
    // A reference into the hash, so the assignment below fills the cache entry. It holds because
    // building a card adds nothing to m_built.
    ScRoleCard *&card = m_built[{index, columns}];
    if (!card) {
        card = new ScRoleCard(m_cards[index], columns, const_cast<ScRoleGrid *>(this));
        // Hidden explicitly, because a card may be built just to measure it and would otherwise
        // appear along with the grid. arrange() shows those in use.
        card->hide();
    }
    return card;
}

int ScRoleGrid::preferredWidth() const { return zoomedPx(1100); }

int ScRoleGrid::arrange(int width, bool apply) const
{
    if (m_cards.isEmpty())
        return 0;
    const int gutter = zoomedPx(kGutter);
    const QList<QList<ScRolePlacement>> rows = packFor(width);
    QHash<int, ScRoleCard *> shown;
    int top = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QList<std::pair<int, int>> boxes = boxesFor(rows[r], width, gutter);
        int rowHeight = 0;
        for (int i = 0; i < rows[r].size(); ++i) {
            ScRoleCard *card = cardFor(rows[r][i].index, rows[r][i].columns);
            // The height depends on the box's width, so the boxes must be known first. Each card
            // keeps its own height; the row's tallest only moves the next row down.
            const int height = card->heightForWidth(boxes[i].second);
            if (apply) {
                card->setGeometry(boxes[i].first, top, boxes[i].second, height);
                shown.insert(rows[r][i].index, card);
            }
            rowHeight = std::max(rowHeight, height);
        }
        // The gutter goes between rows and not after the last: rows of 100 and 80 with gutter 12
        // end at 192.
        top += rowHeight + (r + 1 < rows.size() ? gutter : 0);
    }
    // Visibility and m_shown change only when placing; a measuring pass at another width must not
    // disturb what is on screen.
    if (apply) {
        // Cards built for another packing stay, hidden, for when the width comes back.
        const QList<ScRoleCard *> inUse = shown.values();
        for (ScRoleCard *card : std::as_const(m_built))
            card->setVisible(inUse.contains(card));
        m_shown = shown;
    }
    return top;
}

} // namespace kestrevan
