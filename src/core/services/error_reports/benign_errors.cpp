#include "core/services/error_reports/benign_errors.h"

namespace kestrevan {

const QStringList &benignToolkitFragments()
{
    static const QStringList fragments = {
        // a layout that does not fit its space
        QStringLiteral("overflowed by"),
        QStringLiteral("pixels"),
        QStringLiteral("The largest allowed size is"),
        QStringLiteral("Negative sizes"),
        // infinite or unbounded constraints
        QStringLiteral("Unable to set geometry"),
        QStringLiteral("infinite size"),
        // painting before layout, or on a device without size
        QStringLiteral("Paint device returned engine == 0"),
        QStringLiteral("Painter not active"),
        // misuse of a parent's layout
        QStringLiteral("which already has a layout"),
        // a change after destruction or during painting
        QStringLiteral("Recursive repaint detected"),
        QStringLiteral("called with active painter"),
        // a parent that is no longer usable
        QStringLiteral("new parent is in a different thread"),
        // a scroll position without a view
        QStringLiteral("not attached to any scroll views"),
        // a duplicated key
        QStringLiteral("Ambiguous shortcut overload"),
        QStringLiteral("already has a parent"),
        // a missing application or direction ancestor
        QStringLiteral("Must construct a QApplication"),
        QStringLiteral("Must construct a QGuiApplication"),
        // assertions during layout, build and paint
        QStringLiteral("The following assertion was thrown during layout"),
        QStringLiteral("The following assertion was thrown during build"),
        QStringLiteral("The following assertion was thrown during paint"),
        // invalid drawing geometry
        QStringLiteral("Invalid parameters"),
        // unsupported size queries
        QStringLiteral("does not support returning intrinsic dimensions"),
        // images that cannot be decoded
        QStringLiteral("Failed to decode image"),
        QStringLiteral("Exception: Invalid image data"),
        QStringLiteral("Unable to read image data"),
    };
    return fragments;
}

bool isBenignToolkitError(const QString &errorType, const QString &text)
{
    if (errorType != QLatin1String(kToolkitErrorType))
        return false;
    for (const QString &fragment : benignToolkitFragments())
        if (text.contains(fragment))
            return true;
    return false;
}

bool isAssertionText(const QString &text)
{
    return text.contains(QLatin1String("Failed assertion:")) ||
           text.contains(QLatin1String("Assertion failed"));
}

} // namespace kestrevan
