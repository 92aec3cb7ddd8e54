#pragma once

#include <QString>

namespace kestrevan {

class StringExtensions {
public:
    // First character upper-cased, the rest unchanged.
    static QString capitalize(const QString &text);
    // Each piece between single spaces capitalised; runs of spaces are kept.
    static QString capitalizeWords(const QString &text);
};

} // namespace kestrevan
