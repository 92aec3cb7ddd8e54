#pragma once

#include "scoped_env.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kestrevan::test {

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

    // Writes `content` to `relative`, creating parent folders; returns the full path.
    QString write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// Points the per-user folders (HOME and the XDG data, cache, config and state folders) into a fresh
// temporary folder for its lifetime, so code under test never touches the real ones.
class TempHome {
public:
    TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const TempDir &dir() const { return m_dir; }
    QString applicationSupportDirectory() const; // what AppDataLocation resolves to
    QString cachesDirectory() const;

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

} // namespace kestrevan::test
