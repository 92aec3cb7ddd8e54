/*
 * Compares two texts as UTF-8 by gathering all byte differences into one value that is tested only
 * after the loop.
 */
#include "core/utils/constant_time.h"

#include <QByteArray>

namespace kestrevan {

bool constantTimeEquals(const QString &given, const QString &expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    const qsizetype length = qMax(a.size(), b.size());
    // Lengths 1 and 2 already give 3 here, so the zero padding below cannot make them match.
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0 && !a.isEmpty();
}

} // namespace kestrevan
