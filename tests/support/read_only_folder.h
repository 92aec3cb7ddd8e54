#pragma once

#include <QString>

namespace kestrevan::test {

// Makes a folder refuse new entries for its lifetime, as a read-only disk would: mode 0500, and,
// for a process that writes past modes (root), the immutable flag as well. isReadOnly() says
// whether that took: a probe file could not be made.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    // Writable again, before the object goes.
    void restore();

private:
    QString m_path;
    bool m_immutable = false;
    bool m_readOnly = false;
    bool m_restored = false;
};

} // namespace kestrevan::test
