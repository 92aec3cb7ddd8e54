/*
 * Instantiates the bool hover template once for all its includers.
 */
#include "presentation/widgets/motion_aids/hover_intent.h"

namespace kestrevan {

template class HoverIntentOf<bool>;

} // namespace kestrevan
