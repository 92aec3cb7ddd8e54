/*
 * Shows an item as an icon tile with an optional count badge and a tip on hover. The constructor
 * resolves and loads the picture once, and painting then uses only the stored image or the
 * initials. When the pointer enters, the visible area is measured and the hover state set;
 * hoverApplied then animates the lift and shows or hides the tip. Tile, badge and tip are all
 * placed from tileOrigin, the resting top-left corner, which is also the zero point of the tip
 * layout's coordinates.
 */
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tile.h"

#include "core/theme/argb.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/key_item_helper.h"
#include "core/utils/json_errors.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kPgaTileBadgePadX = 3;
constexpr double kPgaTileBadgePadY = 1;
constexpr double kPgaTileTipGap = 2;
// Our own drawn pictures are made at this size and scaled like a real one.
constexpr int kPgaTileDrawnSize = 96;

const PgaV3ItemTileStyle &pgaTileStyle()
{
    return pgaV3KitStyle().itemTile;
}

TextStyle pgaTileInitialsStyle(double scale = 1)
{
    return pgaV3Face(fonts::kRajdhani, UiScale::instance().scaleText(12) * scale, 700, pgaTileStyle().initials);
}

TextStyle pgaTileBadgeStyle()
{
    return PgaV3TextStyles::number({.size = 9});
}

TextStyle pgaTileNameStyle()
{
    return pgaV3Face(fonts::kRajdhani, UiScale::instance().scaleText(11), 600, pgaTileStyle().name);
}

// The id has precedence, and the name is looked up only when the id yields no path. Both lookups
// share one try block, so a type error in the first also skips the second.
std::optional<QString> pgaTileIconPath(qint64 itemId, const QString &name)
{
    try {
        if (std::optional<QString> byId = KeyItemHelper::getItemIconPath(itemId))
            return byId;
        return KeyItemHelper::getIconPathByName(name);
    } catch (const JsonTypeError &) {
        // A malformed table entry: shown as an item without a picture.
        return std::nullopt;
    }
}

// A picture of our own for an item whose art is not shipped: its initials on a hue of its own.
QImage pgaTileDrawnIcon(const QString &seedText)
{
    // A new QImage has uninitialised pixels, so the gradient has to cover the whole rect before
    // the text is drawn.
    QImage image(kPgaTileDrawnSize, kPgaTileDrawnSize, QImage::Format_ARGB32_Premultiplied);
    // The backdrop is derived from a hash of the text, so the same item gets the same colour each
    // time its picture is drawn during a run.
    const QRgb backdrop = PgaV3ItemTileStyle::drawnIconBackdrop(qHash(seedText));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sheen(0, 0, kPgaTileDrawnSize, kPgaTileDrawnSize);
    sheen.setColorAt(0, QColor::fromRgba(argb::lerpColor(backdrop, pgaTileStyle().initials, 0.18)));
    sheen.setColorAt(1, QColor::fromRgba(backdrop));
    painter.fillRect(image.rect(), sheen);
    // Drawn at twice the tile's text size, so it matches once the picture is scaled to the tile.
    const double scale = kPgaTileDrawnSize / PgaV3ItemTile::kTile / UiScale::instance().textUnit();
    // At a text unit of 1 the scale is 96 / 48 = 2.
    TextPainter::draw(painter, QRectF(image.rect()), Qt::AlignCenter, PgaV3ItemTile::initials(seedText),
                      pgaTileInitialsStyle(scale));
    return image;
}

} // namespace

PgaV3ItemTile::PgaV3ItemTile(const QString &name, int timeSeconds, qint64 itemId, int count, QWidget *parent)
    : QWidget(parent), m_name(name), m_timeSeconds(timeSeconds), m_count(count), m_initials(initials(name)),
      m_iconPath(pgaTileIconPath(itemId, name)), m_hover([this] { update(); })
{
    setHoverIntentHost(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(name);
    if (m_iconPath) {
        bool drawn = false;
        m_image = loadIcon(*m_iconPath, name, &drawn);
        // Runs only when there is a path; without one m_icon stays none and m_image stays null.
        // The null test comes first, so a file that exists but cannot be decoded counts as failed.
        m_icon = m_image.isNull() ? Icon::failed : (drawn ? Icon::drawn : Icon::picture);
    }
    // The size hint depends on the zoom and the size policy is fixed, so the layout has to be told
    // to ask again. The loaded image is kept, since painting scales it to the tile.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

// The pointer is null when no tip was ever made or it has already been destroyed, and deleting
// null does nothing.
PgaV3ItemTile::~PgaV3ItemTile()
{
    delete m_tooltip.data();
}

// "Black King Bar" gives "BK" and a single word gives one letter. Skipping empty parts makes at(0)
// valid for every part, and an empty or blank name gives an empty string.
QString PgaV3ItemTile::initials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.split(blanks, Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, parts.size()); ++i)
        out.append(parts.at(i).at(0));
    return out.toUpper();
}

QImage PgaV3ItemTile::loadIcon(const QString &path, const QString &seedText, bool *drawn)
{
    const QString file = assetFile(path);
    // Written on every path when the caller passes a pointer, so the caller need not clear it
    // first.
    if (drawn)
        *drawn = false;
    if (!QFileInfo::exists(file)) {
        if (drawn)
            *drawn = true;
        return pgaTileDrawnIcon(seedText);
    }
    return QImage(file);
}

// paintEvent takes the empty string as "no badge", so a count of 1 or less draws none.
QString PgaV3ItemTile::badgeText() const
{
    return m_count > 1 ? QStringLiteral("×") + QString::number(m_count) : QString();
}

QString PgaV3ItemTile::timeText() const
{
    return PgaV3Format::fmtTime(m_timeSeconds);
}

// Leaves room above for the lift and to the right and below for the badge, which would otherwise
// be cut off at the widget's edge. Unzoomed this is 48 + 3 = 51 wide and 2 + 48 + 3 = 53 high.
QSize PgaV3ItemTile::sizeHint() const
{
    const int side = zoomedPx(kTile);
    return {side + zoomedPx(kBadgeOverhang), zoomedPx(kLift) + side + zoomedPx(kBadgeOverhang)};
}

QPointF PgaV3ItemTile::tileOrigin() const
{
    return {0, zoomed(kLift)};
}

// Unzoomed, the top edge lies at 2 when at rest, at 1 halfway through the hover animation and at 0
// when fully raised.
QRectF PgaV3ItemTile::tileRect() const
{
    const double side = zoomed(kTile);
    return {tileOrigin() - QPointF(0, zoomed(kLift) * m_hover.value()), QSizeF(side, side)};
}

// Subtracts the tile origin to get from widget coordinates to those of the tip layout. showTooltip
// adds it back when it places the card.
std::optional<QRectF> PgaV3ItemTile::measureBounds() const
{
    const std::optional<QRectF> area = pgaV3VisibleArea(this);
    if (!area)
        return std::nullopt;
    return area->translated(-tileOrigin());
}

PgaV3ItemTipLayout PgaV3ItemTile::tipLayout() const
{
    return {m_bounds, zoomed(kTile)};
}

// A hidden card is kept for reuse, so its existence alone does not mean that it is on show.
PgaV3TipCard *PgaV3ItemTile::tooltip() const
{
    return m_tooltip && m_tooltip->isVisible() ? m_tooltip.data() : nullptr;
}

void PgaV3ItemTile::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Measured before the hover state is set, because showTooltip reads m_bounds through tipLayout
    // and would otherwise use the area from the previous visit.
    m_bounds = measureBounds();
    setHovered(true);
}

void PgaV3ItemTile::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void PgaV3ItemTile::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setHovered(false);
    // The tip is also hidden directly, so it goes with the tile without depending on hoverApplied.
    if (m_tooltip)
        m_tooltip->hide();
}

void PgaV3ItemTile::hoverApplied()
{
    m_hover.animateTo(hovered() ? 1.0 : 0.0, kHoverChange);
    if (hovered())
        showTooltip();
    else if (m_tooltip)
        m_tooltip->hide();
    update();
}

void PgaV3ItemTile::showTooltip()
{
    // Created on the first hover and reused afterwards. The rows must be set before sizeFor, as
    // the size depends on their text, and the position in turn depends on that size.
    if (!m_tooltip)
        m_tooltip = new PgaV3TipCard(this);
    m_tooltip->setRows({{m_name, pgaTileNameStyle(), std::nullopt, 0},
                        {timeText(), PgaV3TextStyles::number({.color = pgaTileStyle().time, .size = 10}),
                         std::nullopt, kPgaTileTipGap}});
    const PgaV3ItemTipLayout layout = tipLayout();
    const QSize size = m_tooltip->sizeFor(layout.maxChildWidth());
    const QPointF at = tileOrigin() + layout.childPosition(QSizeF(size));
    m_tooltip->showOver(QRectF(at, QSizeF(size)));
}

void PgaV3ItemTile::paintEvent(QPaintEvent *)
{
    const PgaV3ItemTileStyle &st = pgaTileStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = tileRect();
    const double radius = zoomed(st.radius);
    QPainterPath outline;
    outline.addRoundedRect(tile, radius, radius);

    // The save and restore pair limits the rounded clip to the fill and picture. The badge reaches
    // past the tile and would be cut off if the clip were still set.
    painter.save();
    painter.setClipPath(outline);
    if (m_iconPath) {
        painter.fillRect(tile, QColor::fromRgba(st.fill));
    } else {
        QLinearGradient diagonal(tile.topLeft(), tile.bottomRight());
        diagonal.setColorAt(0, QColor::fromRgba(st.fill));
        diagonal.setColorAt(1, QColor::fromRgba(st.gradientEnd));
        painter.fillRect(tile, diagonal);
    }
    if (!m_image.isNull()) {
        // Cover: the picture fills the tile, cropped to its centre.
        const double k = std::max(tile.width() / m_image.width(), tile.height() / m_image.height());
        // For an 88 × 64 picture on a 48 × 48 tile, k is max(0.545, 0.75) = 0.75 and the crop is
        // 64 × 64. It starts at x = 12, y = 0, so 12 px are lost on each side.
        const QSizeF crop(tile.width() / k, tile.height() / k);
        const QRectF from((m_image.width() - crop.width()) / 2, (m_image.height() - crop.height()) / 2, crop.width(),
                          crop.height());
        painter.drawImage(tile, m_image, from);
    } else {
        TextPainter::draw(painter, tile, Qt::AlignCenter, m_initials, pgaTileInitialsStyle());
    }
    painter.restore();

    const QRgb border = argb::lerpColor(st.border, st.borderHovered, m_hover.value());
    // A fill of 0 is fully transparent, so this adds the border without covering the picture.
    paintPgaV3Box(painter, tile, 0, border, st.radius);

    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        const TextStyle text = pgaTileBadgeStyle();
        const QSizeF content = TextPainter::size(text, badge);
        const QSizeF box(std::ceil(content.width() + 2 * zoomed(kPgaTileBadgePadX)),
                         std::ceil(content.height() + 2 * zoomed(kPgaTileBadgePadY)));
        // Pinned to the resting tile: the badge does not rise with it.
        const QPointF corner = tileOrigin() + QPointF(zoomed(kTile + kBadgeOverhang), zoomed(kTile + kBadgeOverhang));
        // The box is anchored at its bottom-right corner, so a longer count grows left and up over
        // the tile and stays inside the widget.
        const QRectF badgeRect(corner - QPointF(box.width(), box.height()), box);
        paintPgaV3Box(painter, badgeRect, st.badgeFill, st.badgeBorder, st.radius);
        TextPainter::draw(painter, badgeRect, Qt::AlignCenter, badge, text);
    }
}

} // namespace kestrevan
