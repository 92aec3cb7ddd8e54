#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One entry of Steam's KeyValues text ("key" "value" or "key" { ... }).
struct VdfNode {
    QString key;
    QString value;           // a leaf's value; empty for an object
    QList<VdfNode> children; // an object's entries, in file order
    bool isObject = false;

    // The first direct entry whose key equals `key` in any capitals; null when none.
    const VdfNode *child(const QString &key) const;
};

// What a parse got: the entries read before the end of the text, or before the first error.
struct VdfDocument {
    QList<VdfNode> nodes;
    std::optional<QString> error;

    const VdfNode *child(const QString &key) const;
};

// Reads Steam's KeyValues text (libraryfolders.vdf, appmanifest_*.acf). Quoted texts take the
// escapes \\ and \"; other backslashes are kept as written. "//" starts a comment. An error keeps
// the entries already read, including the completed entries of an object left open.
VdfDocument parseVdf(const QString &text);

} // namespace kestrevan
