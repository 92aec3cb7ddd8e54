/*
 * Sizes and paints the small leaf widgets of the analysis views: a colour block, a label, an
 * outlined pill, a win or loss tag, a tinted change badge and a hairline. The outlined ones work
 * alike: sizeHint() measures the text in the style that paintEvent() later draws with and adds the
 * paddings, and a fixed size policy holds a layout to the result. They look up style and colours
 * again on each call, so a zoom change needs a new layout pass and a repaint, but no stored state
 * has to be rebuilt.
 */
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/pga_v3_tone_colors.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Paddings inside the outlined atoms, at zoom 1.
constexpr double kPgaV3PillPadX = 6;
constexpr double kPgaV3PillPadY = 2;
constexpr double kPgaV3TagPadX = 5;
constexpr double kPgaV3TagPadY = 2;
constexpr double kPgaV3BadgePadX = 6;
constexpr double kPgaV3BadgePadY = 2;

const PgaV3AtomStyle &pgaV3Atoms()
{
    return pgaV3KitStyle().atoms;
}

TextStyle pgaV3ResultTagText(QRgb color)
{
    return pgaV3Face(fonts::kRajdhani, zoomed(10), 700, color);
}

TextStyle pgaV3BadgeText(PgaV3Tone tone)
{
    return PgaV3TextStyles::number({.color = toneColor(tone), .size = 11});
}

// Text plus paddings, in whole pixels.
QSize pgaV3Padded(const TextStyle &style, const QString &text, double padX, double padY, double minWidth = 0)
{
    const QSizeF content = TextPainter::size(style, text);
    // The minimum covers the whole box, paddings included: at zoom 1 a 9 px wide letter with two 5
    // px paddings makes 19, which a minimum of 22 lifts to 22.
    const double w = std::max(zoomed(minWidth), content.width() + 2 * zoomed(padX));
    // Rounded up, because a box even a fraction narrower than its content would cut the text: 42.3
    // becomes 43.
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(content.height() + 2 * zoomed(padY)))};
}

void pgaV3RelayoutOnZoom(QWidget *widget)
{
    // The widget is also the connection's context, so Qt drops the connection when the widget dies
    // and the captured pointer is not used after that.
    QObject::connect(&UiScale::instance(), &UiScale::unitsChanged, widget, [widget] {
        // A repaint alone would keep the old size; this makes the parent's layout ask for the size
        // hint again.
        widget->updateGeometry();
        widget->update();
    });
}

} // namespace

PgaV3ColorBlock::PgaV3ColorBlock(const QString &name, QRgb color, double radius, QWidget *parent)
    : QWidget(parent), m_color(color), m_radius(radius)
{
    setObjectName(name);
    // Mouse events go to whatever lies beneath, so a block placed on a row does not take them from
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PgaV3ColorBlock::setColor(QRgb color)
{
    // Animations call this on their steps, and a step that yields the same colour costs no
    // repaint.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void PgaV3ColorBlock::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // fromRgba() keeps the alpha; the plain QColor constructor for a QRgb would make the colour
    // opaque.
    painter.setBrush(QColor::fromRgba(m_color));
    // A radius never larger than half the short side, so thin blocks stay blocks.
    const double r = std::min(zoomed(m_radius), std::min(width(), height()) / 2.0);
    painter.drawRoundedRect(QRectF(rect()), r, r);
}

PgaV3Label::PgaV3Label(const QString &text, QWidget *parent)
    : DisplayText(text.toUpper(), [] { return PgaV3TextStyles::label(); }, Qt::AlignLeft, 1, parent)
{
}

PgaV3Pill::PgaV3Pill(const QString &text, PgaV3PillVariant variant, QWidget *parent)
    : QWidget(parent), m_text(text.toUpper()), m_variant(variant)
{
    // Fixed both ways, so a layout does not stretch the outline beyond the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
    pgaV3RelayoutOnZoom(this);
}

QRgb PgaV3Pill::color() const
{
    return m_variant == PgaV3PillVariant::win ? pgaV3Atoms().win : pgaV3Atoms().loss;
}

QSize PgaV3Pill::sizeHint() const
{
    return pgaV3Padded(PgaV3TextStyles::pill(color()), m_text, kPgaV3PillPadX, kPgaV3PillPadY);
}

void PgaV3Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A fill of 0 is fully transparent, which the box painter takes as no fill, so the parent
    // shows through inside the outline.
    paintPgaV3Box(painter, rect(), 0, color(), pgaV3Atoms().radius);
    TextPainter::draw(painter, QRectF(rect()), Qt::AlignCenter, m_text, PgaV3TextStyles::pill(color()));
}

// A given label is not upper-cased, and one that is present but empty stays empty; the letters
// stand in only when there is no label at all.
PgaV3ResultTag::PgaV3ResultTag(bool won, const std::optional<QString> &label, QWidget *parent)
    : QWidget(parent), m_won(won),
      m_text(label ? *label : (won ? QStringLiteral("W") : QStringLiteral("L")))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The full word, even when the tag shows a single letter or a label of the caller's.
    setAccessibleName(won ? QStringLiteral("Win") : QStringLiteral("Loss"));
    pgaV3RelayoutOnZoom(this);
}

QRgb PgaV3ResultTag::color() const
{
    return m_won ? pgaV3Atoms().win : pgaV3Atoms().loss;
}

QSize PgaV3ResultTag::sizeHint() const
{
    return pgaV3Padded(pgaV3ResultTagText(color()), m_text, kPgaV3TagPadX, kPgaV3TagPadY, kMinWidth);
}

void PgaV3ResultTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), 0, color(), pgaV3Atoms().radius);
    TextPainter::draw(painter, QRectF(rect()), Qt::AlignCenter, m_text, pgaV3ResultTagText(color()));
}

PgaV3DeltaBadge::PgaV3DeltaBadge(const QString &text, PgaV3Tone tone, QWidget *parent)
    : QWidget(parent), m_text(text), m_tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    pgaV3RelayoutOnZoom(this);
}

QSize PgaV3DeltaBadge::sizeHint() const
{
    return pgaV3Padded(pgaV3BadgeText(m_tone), m_text, kPgaV3BadgePadX, kPgaV3BadgePadY);
}

void PgaV3DeltaBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), deltaBgColor(m_tone), toneColor(m_tone), pgaV3Atoms().radius);
    TextPainter::draw(painter, QRectF(rect()), Qt::AlignCenter, m_text, pgaV3BadgeText(m_tone));
}

PgaV3Divider::PgaV3Divider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PgaV3Divider::sizeHint() const
{
    // At least one whole pixel, so the line does not vanish when zoomed out. The height of 0 asks
    // for nothing; the expanding policy makes the line grow with the layout.
    return {std::max(1, zoomedPx(1)), 0};
}

void PgaV3Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, zoomed(1), height()), QColor::fromRgba(pgaV3Atoms().divider));
}

} // namespace kestrevan
