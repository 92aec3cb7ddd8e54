#pragma once

#include <QString>
#include <QStringList>

namespace kestrevan {

// The error kind under which the UI toolkit's own messages (layout, painting, lifecycle) are
// reported.
inline constexpr char kToolkitErrorType[] = "QtMessage";

// The toolkit's wording for layout, build and lifecycle problems that are worth a warning, not an
// error: any one fragment suffices.
const QStringList &benignToolkitFragments();

// True when an error of `errorType` with `text` is one of the toolkit's benign messages.
bool isBenignToolkitError(const QString &errorType, const QString &text);

// True when `text` reports a failed assertion, whatever the error's kind.
bool isAssertionText(const QString &text);

} // namespace kestrevan
