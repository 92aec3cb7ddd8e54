#pragma once

#include "data/models/pga_detailed/buyback_readiness.h"

#include <QList>
#include <QString>

#include <optional>

// The pure rules of the buyback timeline: the state of a death, its hover text, and where the
// time labels go.
namespace kestrevan {

// What a death meant for buyback, in legend order.
enum class BuybackDeathState { ready, exposed, used };

// Used when the player bought back, else ready when buyback was available, else exposed.
BuybackDeathState buybackDeathState(const DeathLog &death);
// "34:12 · died with buyback ready", "41:05 · died and bought back", ...
QString buybackHoverText(const DeathLog &death);
// The left edge of a label of `labelWidth` centred on `centerX`, pushed inside a track of
// `trackWidth`; a label wider than the track starts at 0.
double buybackLabelLeft(double centerX, double labelWidth, double trackWidth);
// A lane for each death's label: 0 under the track, 1 over it, none for no label. Labels of one
// lane keep 6 px apart; the first and the last death in x order always get a label.
QList<std::optional<int>> buybackLabelLanes(const QList<double> &xs, const QList<double> &labelWidths,
                                            double trackWidth);

} // namespace kestrevan
