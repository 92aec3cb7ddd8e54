#pragma once

#include "core/theme/cut_shape_border.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_rules.h"

#include <QRgb>
#include <QWidget>

class QPainter;

namespace kestrevan {

// Paints a buyback marker: a cut-corner square of `size` in the state's colour, centred in its
// canvas, with an optional halo in the window's background and, for a used buyback, a blue ring.
struct BuybackMarkerPainter {
    QRgb fill = 0;
    double size = 10;
    bool outlined = false;
    bool ring = false;

    // The marker itself: run 2.
    static const CutShapeBorder &fillCut();
    // The halo: run 2.6.
    static const CutShapeBorder &outlineCut();
    // The ring of a used buyback: run 3.2.
    static const CutShapeBorder &ringCut();

    // `canvas` in logical pixels; `size` and the cuts are at zoom 1 and scaled by `zoom`.
    void paint(QPainter &painter, QSizeF canvas, double zoom = 1) const;
    // Only a change of colour, halo or ring shows.
    bool shouldRepaint(const BuybackMarkerPainter &old) const;
};

// One death's marker, on the track (with its halo) or in the legend.
class PhaseBuybackMarker : public QWidget {
    Q_OBJECT

public:
    PhaseBuybackMarker(BuybackDeathState state, double size, bool outlined, QWidget *parent = nullptr);

    BuybackDeathState state() const { return m_state; }
    bool outlined() const { return m_outlined; }
    QRgb color() const;
    // The side of the square it occupies, at zoom 1: size + 4 with a halo or a ring, + 3 more for
    // the ring.
    double extent() const;
    static QRgb colorFor(BuybackDeathState state);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BuybackMarkerPainter painter() const;

    BuybackDeathState m_state;
    double m_size;
    bool m_outlined;
};

} // namespace kestrevan
