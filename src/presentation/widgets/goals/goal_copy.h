#pragma once

#include <QString>

namespace kestrevan {

// Each spaced dash ("a — b", "a - b", "a –– b") becomes a sentence break: a full stop unless the
// text before already ends in . ! ? : ; or ",", one space, and the next character upper-cased.
// Hyphens inside words stay.
QString goalCopyWithoutDashes(const QString &text);

} // namespace kestrevan
