#pragma once

#include <QString>
#include <QStringList>

namespace kestrevan {

// The caller's call stack as text, one frame per line, innermost first. Leading frames whose
// symbol contains one of `skipLeading` (helpers capturing on someone else's behalf) are left out.
// Never throws; gives an empty text when the stack cannot be read.
QString currentStackTrace(const QStringList &skipLeading = {});

} // namespace kestrevan
