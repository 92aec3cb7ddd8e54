#include "fake_coach_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace kestrevan::test {

bool writeFileAtomically(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(content) == content.size() && file.commit();
}

bool writeJsonAtomically(const QString &path, const QJsonObject &object)
{
    return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool tokensMatch(const QByteArray &given, const QByteArray &expected)
{
    if (expected.isEmpty())
        return false;
    // Walk the whole expected token whatever `given` holds, so the time says nothing about it.
    unsigned difference = unsigned(given.size() ^ expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : 0;
        difference |= unsigned(static_cast<unsigned char>(g ^ expected[i]));
    }
    return difference == 0;
}

} // namespace kestrevan::test
