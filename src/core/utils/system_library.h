#pragma once

#include <QLibrary>
#include <QString>

namespace kestrevan {

// A system library opened on first use instead of at start-up: its code, its symbol tables and
// the libraries it needs in turn load only once a feature needs them. Never unloaded.
class SystemLibrary {
public:
    explicit SystemLibrary(const char *soname) : m_library(QString::fromLatin1(soname)) {}

    // The function named `symbol`, typed as `Function`; nullptr when the library or the function
    // is missing. Safe from any thread.
    template <class Function> Function find(const char *symbol)
    {
        return reinterpret_cast<Function>(m_library.resolve(symbol));
    }

    QString errorString() const { return m_library.errorString(); }

private:
    QLibrary m_library;
};

} // namespace kestrevan
