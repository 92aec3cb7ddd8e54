#include "core/utils/string_extensions.h"

#include <QStringList>

namespace kestrevan {

QString StringExtensions::capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString result = text;
    result[0] = result[0].toUpper();
    return result;
}

QString StringExtensions::capitalizeWords(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList pieces = text.split(u' ');
    for (QString &piece : pieces)
        piece = capitalize(piece);
    return pieces.join(u' ');
}

} // namespace kestrevan
