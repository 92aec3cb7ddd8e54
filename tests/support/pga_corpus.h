#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrevan::test {

// Whole analysis documents of our own under tests/data/models/pga_corpus, for the record's tests,
// its benchmarks and the views' gallery pages. Each name is a file name without ".json".
namespace pga_corpus {

// The documents that parse: every role, pending, failed and the empty object.
QStringList validNames();
// "malformed": a carry document whose "summary" is a list.
inline constexpr char kMalformed[] = "malformed";

// The document's text; empty when the file is missing.
QByteArray document(const QString &name);

// The carry document grown to at least `targetBytes` of compact JSON: longer graph and farming
// series, more key items, longer texts. Same content for the same target.
QByteArray paddedCarryDocument(qsizetype targetBytes = 2 * 1024 * 1024);

} // namespace pga_corpus

} // namespace kestrevan::test
