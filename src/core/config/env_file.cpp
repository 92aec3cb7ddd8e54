#include "core/config/env_file.h"

#include <QStringList>

namespace kestrevan {

namespace {

QString parseValue(const QString &raw)
{
    const QString value = raw.trimmed();
    if (value.size() >= 2) {
        const QChar quote = value.front();
        if ((quote == QLatin1Char('"') || quote == QLatin1Char('\'')) && value.indexOf(quote, 1) > 0)
            return value.mid(1, value.indexOf(quote, 1) - 1);
    }
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    return (comment >= 0 ? value.left(comment) : value).trimmed();
}

} // namespace

QHash<QString, QString> parseEnvText(const QString &text)
{
    QHash<QString, QString> values;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString key = line.left(equals).trimmed();
        if (key.startsWith(QLatin1String("export ")))
            key = key.mid(7).trimmed();
        if (key.isEmpty())
            continue;
        values.insert(key, parseValue(line.mid(equals + 1)));
    }
    return values;
}

} // namespace kestrevan
