#include "core/services/performance/normalize_route.h"

#include <QStringList>

namespace kestrevan {

namespace {

bool isNumericSegment(const QString &segment)
{
    for (QChar c : segment)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isLongHex(const QString &segment)
{
    if (segment.size() < 20)
        return false;
    for (QChar c : segment) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex && c != u'-')
            return false;
    }
    return true;
}

} // namespace

QString normalizeRoute(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    qsizetype cut = path.size();
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) == u'?' || path.at(i) == u'#') {
            cut = i;
            break;
        }
    }
    QStringList segments = path.left(cut).split(u'/');
    for (QString &segment : segments) {
        if (segment.isEmpty())
            continue;
        if (isNumericSegment(segment) || isLongHex(segment))
            segment = QStringLiteral(":id");
    }
    const QString joined = segments.join(u'/');
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

} // namespace kestrevan
