// The analysis documents of the record's test corpus, which the analysis pages render.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kestrevan::gallery {

// The named document's bytes ("carry", "hard_support", ...); empty when it cannot be read.
inline QByteArray pgaCorpusBytes(const char *name)
{
    QFile file(QStringLiteral(KESTREVAN_SOURCE_DIR "/tests/data/models/pga_corpus/%1.json").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kestrevan::gallery
