/*
 * Draws a buyback marker as layered cut-corner squares: an optional ring, an optional halo, then
 * the coloured square on top. The widget keeps only state, size and halo flag, and builds a fresh
 * BuybackMarkerPainter from them at each paint. Its extent() must leave room for what the painter
 * draws outside the square, so the sizes in both places have to change together.
 */
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_marker.h"

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/ui_scale.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Room added on each side of the square, at zoom 1. The ring's 1.5 px pen is centred 2.75 px out,
// so it covers 2 to 3.5 px: it starts where the halo ends and makes a marker of 10 reach 17, which
// is what extent() reserves.
constexpr double kBuybackRingGrow = 2.75;
constexpr double kBuybackRingWidth = 1.5;
constexpr double kBuybackHaloGrow = 2;

} // namespace

const CutShapeBorder &BuybackMarkerPainter::fillCut()
{
    static const CutShapeBorder cut = CutShapeBorder::fromRun(2);
    return cut;
}

// The cut's height follows from its run through the shared diagonal angle, so the longer cuts of
// the bigger shapes keep that same slope.
const CutShapeBorder &BuybackMarkerPainter::outlineCut()
{
    static const CutShapeBorder cut(QSizeF(2.6, 2.6 * std::tan(CutShapeBorder::kDiagonalAngle)));
    return cut;
}

const CutShapeBorder &BuybackMarkerPainter::ringCut()
{
    static const CutShapeBorder cut(QSizeF(3.2, 3.2 * std::tan(CutShapeBorder::kDiagonalAngle)));
    return cut;
}

// Paints from back to front, so the square ends up over the halo and ring. The painter's state is
// saved and restored, so the caller's pen, brush and hints survive.
void BuybackMarkerPainter::paint(QPainter &painter, QSizeF canvas, double zoom) const
{
    const double side = size * zoom;
    // Centres the square: a side of 10 on a canvas of 17 starts at 3.5, exactly the reach of the
    // ring.
    const QRectF square((canvas.width() - side) / 2, (canvas.height() - side) / 2, side, side);
    const auto grown = [&](double by) { return square.adjusted(-by * zoom, -by * zoom, by * zoom, by * zoom); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (ring) {
        painter.setPen(QPen(QColor::fromRgba(pgaV3KitStyle().phase.buybackUsed), kBuybackRingWidth * zoom));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(CutShapeBorder::pathFor(grown(kBuybackRingGrow), ringCut().scaled(zoom).cut()));
    }
    painter.setPen(Qt::NoPen);
    if (outlined)
        painter.fillPath(CutShapeBorder::pathFor(grown(kBuybackHaloGrow), outlineCut().scaled(zoom).cut()),
                         QColor::fromRgba(pgaV3KitStyle().phase.markerHalo));
    painter.fillPath(CutShapeBorder::pathFor(square, fillCut().scaled(zoom).cut()), QColor::fromRgba(fill));
    painter.restore();
}

bool BuybackMarkerPainter::shouldRepaint(const BuybackMarkerPainter &old) const
{
    return fill != old.fill || outlined != old.outlined || ring != old.ring;
}

PhaseBuybackMarker::PhaseBuybackMarker(BuybackDeathState state, double size, bool outlined, QWidget *parent)
    : QWidget(parent), m_state(state), m_size(size), m_outlined(outlined)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget behind, so a marker does not get in the way of a
    // hover box that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // sizeHint() depends on the zoom, so the fixed size has to be set again whenever the scale
    // changes.
    UiScale::follow(this, [this] { setFixedSize(sizeHint()); });
}

QRgb PhaseBuybackMarker::colorFor(BuybackDeathState state)
{
    const PgaV3PhaseStyle &st = pgaV3KitStyle().phase;
    switch (state) {
    case BuybackDeathState::ready:
        return st.good;
    case BuybackDeathState::exposed:
        return st.bad;
    case BuybackDeathState::used:
        break;
    }
    return st.buybackUsed;
}

QRgb PhaseBuybackMarker::color() const
{
    return colorFor(m_state);
}

// For a size of 10 this gives 10 for a plain marker, 14 with a halo and 17 for a used buyback. The
// used one counts the halo's room even when it has no halo, because its ring lies outside that
// band.
double PhaseBuybackMarker::extent() const
{
    const bool used = m_state == BuybackDeathState::used;
    return m_size + (m_outlined || used ? 4 : 0) + (used ? 3 : 0);
}

QSize PhaseBuybackMarker::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(zoomed(extent())));
    return {side, side};
}

BuybackMarkerPainter PhaseBuybackMarker::painter() const
{
    return {color(), m_size, m_outlined, m_state == BuybackDeathState::used};
}

void PhaseBuybackMarker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painter().paint(p, QSizeF(size()), UiScale::instance().zoom());
}

} // namespace kestrevan
