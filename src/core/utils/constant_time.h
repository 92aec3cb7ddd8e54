#pragma once

#include <QString>

namespace kestrevan {

// Compares a secret without an early exit: the work depends only on the two lengths, never on where
// the texts first differ. An empty `given` never matches.
bool constantTimeEquals(const QString &given, const QString &expected);

} // namespace kestrevan
