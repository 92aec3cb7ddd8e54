/*
 * Holds three containers: a card around one child, a verdict row with a coloured edge, and a
 * titled note. None uses a QLayout: heightForWidth() adds up paddings, gaps and the children's
 * wanted heights, and resizeEvent() places the children with the same constants. A change to an
 * inset or a gap must therefore reach both, or the text gets cut or leaves empty space. Card and
 * note paint the shared surface behind their children, while the row paints just its eyebrow line.
 */
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

void pgaV3PaintSurface(QWidget *widget)
{
    const PgaV3SurfaceStyle &st = pgaV3KitStyle().surface;
    QPainter painter(widget);
    paintPgaV3Box(painter, widget->rect(), st.fill, st.border, st.radius);
}

TextStyle pgaVerdictEyebrowStyle(QRgb color)
{
    return pgaV3Face(fonts::kRajdhani, zoomed(10), 600, color);
}

TextStyle pgaVerdictTextStyle()
{
    return pgaV3Face(fonts::kGeist, zoomed(13), 600, pgaV3KitStyle().atoms.textPrimary);
}

} // namespace

// --- PgaV3Card -----------------------------------------------------------------------------

PgaV3Card::PgaV3Card(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A card without a child is valid and stays an empty surface.
    if (m_child) {
        // Reparenting hides the child, so it has to be shown again afterwards.
        m_child->setParent(this);
        m_child->show();
    }
}

QSize PgaV3Card::sizeHint() const
{
    const QSize inner = m_child ? m_child->sizeHint() : QSize(0, 0);
    return inner + QSize(2 * zoomedPx(kInset), 2 * zoomedPx(kInset));
}

QSize PgaV3Card::minimumSizeHint() const
{
    // Counts the insets alone, so a layout may squeeze the card below its child's preferred size.
    return {2 * zoomedPx(kInset), 2 * zoomedPx(kInset)};
}

int PgaV3Card::heightForWidth(int width) const
{
    const int inset = zoomedPx(kInset);
    // The child is asked at the width it will really get: a 200 px card at zoom 1 asks for the
    // height at 168, and an answer of 50 makes the card 82 high.
    return pgaV3HeightFor(m_child, std::max(0, width - 2 * inset)) + 2 * inset;
}

void PgaV3Card::resizeEvent(QResizeEvent *)
{
    // The child fills everything within the insets, including height beyond what it asked for.
    if (m_child)
        m_child->setGeometry(rect().adjusted(zoomedPx(kInset), zoomedPx(kInset), -zoomedPx(kInset), -zoomedPx(kInset)));
}

void PgaV3Card::paintEvent(QPaintEvent *)
{
    pgaV3PaintSurface(this);
}

// --- PgaVerdictRow -------------------------------------------------------------------------

PgaVerdictRow::PgaVerdictRow(PgaVerdictKind kind, const QString &text, const QString &eyebrow, const QString &meta,
                             QWidget *parent)
    : QWidget(parent), m_kind(kind), m_eyebrow(eyebrow.toUpper()), m_meta(meta.toUpper())
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const PgaV3AtomStyle &st = pgaV3KitStyle().atoms;
    // Any kind other than good gets the loss colour. The radius of 0 keeps the edge's corners
    // square.
    m_edge = new PgaV3ColorBlock(kEdgeName, kind == PgaVerdictKind::good ? st.win : st.loss, 0, this);
    m_text = new DisplayText(text, pgaVerdictTextStyle, Qt::AlignLeft, 0, this);
    // Only the insight itself is announced; eyebrow and meta are left out.
    setAccessibleName(text);
}

QString PgaVerdictRow::eyebrowText() const
{
    if (!m_eyebrow.isEmpty() && !m_meta.isEmpty())
        return m_eyebrow + kSeparator + m_meta;
    // At least one part is empty here, so joining them yields the other one without a separator,
    // or an empty string.
    return m_eyebrow + m_meta;
}

double PgaVerdictRow::textTop() const
{
    if (!hasEyebrow())
        return 0;
    // The colour passed is irrelevant because only the line height is read. Rounding up to whole
    // pixels means the later casts to int lose nothing: 12.4 becomes 13, plus a gap of 4 makes 17.
    return std::ceil(pgaVerdictEyebrowStyle(0).lineHeight()) + zoomedPx(kEyebrowGap);
}

int PgaVerdictRow::columnWidth(int width) const
{
    return std::max(0, width - zoomedPx(kEdgeWidth) - zoomedPx(kEdgeGap));
}

QSize PgaVerdictRow::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    // The eyebrow is painted and not a child widget, so nothing else would report its width.
    const int eyebrow = static_cast<int>(std::ceil(TextPainter::width(pgaVerdictEyebrowStyle(0), eyebrowText())));
    const int width = zoomedPx(kEdgeWidth) + zoomedPx(kEdgeGap) + std::max(text.width(), eyebrow);
    return {width, heightForWidth(width)};
}

int PgaVerdictRow::heightForWidth(int width) const
{
    return static_cast<int>(textTop()) + pgaV3HeightFor(m_text, columnWidth(width));
}

void PgaVerdictRow::resizeEvent(QResizeEvent *)
{
    m_edge->setGeometry(0, 0, zoomedPx(kEdgeWidth), height());
    const int left = zoomedPx(kEdgeWidth) + zoomedPx(kEdgeGap);
    const int top = static_cast<int>(textTop());
    // Clamped for a row that is squeezed to less than the eyebrow's height.
    m_text->setGeometry(left, top, columnWidth(width()), std::max(0, height() - top));
}

void PgaVerdictRow::paintEvent(QPaintEvent *)
{
    if (!hasEyebrow())
        return;
    const PgaV3AtomStyle &st = pgaV3KitStyle().atoms;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle eyebrow = pgaVerdictEyebrowStyle(st.textSecondary);
    const TextStyle meta = pgaVerdictEyebrowStyle(st.textMuted);
    const double line = eyebrow.lineHeight();
    double x = zoomedPx(kEdgeWidth) + zoomedPx(kEdgeGap);
    const double right = width();
    // The separator belongs to the first part, so the two pieces drawn below line up just as
    // eyebrowText() joins them. With only a meta the lead is empty and the meta starts at the
    // left.
    const QString lead = m_meta.isEmpty() || m_eyebrow.isEmpty() ? m_eyebrow : m_eyebrow + kSeparator;
    if (!lead.isEmpty()) {
        TextPainter::draw(painter, QRectF(x, 0, std::max(0.0, right - x), line), Qt::AlignLeft | Qt::AlignVCenter,
                          lead, eyebrow);
        // Both styles differ in colour alone, and the lead's width includes the separator, so the
        // meta follows at the measured distance.
        x += TextPainter::width(eyebrow, lead);
    }
    // Once the lead has used up the row there is no width left for the meta, and it is dropped.
    if (!m_meta.isEmpty() && x < right)
        TextPainter::draw(painter, QRectF(x, 0, right - x, line), Qt::AlignLeft | Qt::AlignVCenter, m_meta, meta);
}

// --- PgaV3InfoBox --------------------------------------------------------------------------

PgaV3InfoBox::PgaV3InfoBox(const QString &title, const QString &body, QWidget *parent)
    : QWidget(parent), m_title(new PgaV3Label(title, this)),
      m_body(new DisplayText(body, [] { return PgaV3TextStyles::body(); }, Qt::AlignLeft, 0, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize PgaV3InfoBox::sizeHint() const
{
    const int pad = zoomedPx(kPadding);
    // Sized by the wider of title and body, so neither needs to wrap at the hinted width.
    const int width = std::max(m_title->sizeHint().width(), m_body->sizeHint().width()) + 2 * pad;
    return {width, heightForWidth(width)};
}

int PgaV3InfoBox::heightForWidth(int width) const
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width - 2 * pad);
    // At zoom 1 a 14 px title and a 30 px body give 24 + 14 + 6 + 30 = 74.
    return 2 * pad + pgaV3HeightFor(m_title, inner) + zoomedPx(kGap) + pgaV3HeightFor(m_body, inner);
}

void PgaV3InfoBox::resizeEvent(QResizeEvent *)
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width() - 2 * pad);
    const int titleHeight = pgaV3HeightFor(m_title, inner);
    m_title->setGeometry(pad, pad, inner, titleHeight);
    // Mirrors heightForWidth(): with a 14 px title at zoom 1 the body starts at 12 + 14 + 6 = 32.
    const int bodyTop = pad + titleHeight + zoomedPx(kGap);
    m_body->setGeometry(pad, bodyTop, inner, pgaV3HeightFor(m_body, inner));
}

void PgaV3InfoBox::paintEvent(QPaintEvent *)
{
    pgaV3PaintSurface(this);
}

} // namespace kestrevan
