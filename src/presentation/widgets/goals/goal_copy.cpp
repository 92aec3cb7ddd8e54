#include "presentation/widgets/goals/goal_copy.h"

#include <QRegularExpression>

namespace kestrevan {

QString goalCopyWithoutDashes(const QString &text)
{
    static const QRegularExpression spacedDash(QStringLiteral("(\\S)\\s+[-\\x{2013}\\x{2014}]+\\s+(\\S)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QString ownStops = QStringLiteral(".!?:;,");
    QString out;
    qsizetype last = 0;
    // Matches never overlap, as with a global replace: "a - b - c" turns both dashes only when
    // the letters between them are not shared, which a single character cannot be.
    auto it = spacedDash.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString before = m.captured(1);
        out += before;
        if (!ownStops.contains(before))
            out += QLatin1Char('.');
        out += QLatin1Char(' ');
        out += m.captured(2).toUpper();
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace kestrevan
