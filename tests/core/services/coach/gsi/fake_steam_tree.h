#pragma once

#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kestrevan::test {

// A home folder with Steam roots, libraries and Dota 2 installs made of empty files, in a temporary
// folder. Paths given are relative to that folder; every method answers the full path.
class FakeSteamTree {
public:
    QString path(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    QString home() const { return path(QStringLiteral("home")); }

    // A folder the install check accepts: game/, game/dota/ and the game executable.
    QString makeDota(const QString &relative) const
    {
        m_dir.write(relative + QStringLiteral("/game/bin/linuxsteamrt64/dota2"), "ELF");
        QDir().mkpath(path(relative + QStringLiteral("/game/dota")));
        return path(relative);
    }
    QString makeFolder(const QString &relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    QString write(const QString &relative, const QByteArray &content) const
    {
        return m_dir.write(relative, content);
    }
    void link(const QString &target, const QString &linkRelative) const
    {
        QDir().mkpath(QFileInfo(path(linkRelative)).absolutePath());
        QFile::link(target, path(linkRelative));
    }

    // A libraryfolders.vdf in the new form listing `libraries` (already escaped for the file).
    QString writeLibraryFolders(const QString &steamRoot, const QStringList &libraries) const
    {
        QByteArray text = "\"libraryfolders\"\n{\n";
        for (int i = 0; i < libraries.size(); ++i) {
            text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" +
                    libraries.at(i).toUtf8() +
                    "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"570\"\t\t\"123\"\n\t\t}\n\t}\n";
        }
        text += "}\n";
        return write(steamRoot + QStringLiteral("/steamapps/libraryfolders.vdf"), text);
    }

private:
    TempDir m_dir;
};

} // namespace kestrevan::test
