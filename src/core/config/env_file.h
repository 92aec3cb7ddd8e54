#pragma once

#include <QHash>
#include <QString>

namespace kestrevan {

// Reads KEY=VALUE lines: blank lines and lines starting with "#" are skipped, an "export "
// prefix is dropped, the key is trimmed. An unquoted value is trimmed and ends at " #"; a value in
// single or double quotes is kept exactly as written between them. Lines without "=" or with an
// empty key are ignored; a later line wins over an earlier one with the same key.
QHash<QString, QString> parseEnvText(const QString &text);

} // namespace kestrevan
