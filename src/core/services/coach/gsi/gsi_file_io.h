#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// The whole content of the regular file at `path` when it holds at most `maxBytes`; none when it
// is missing, not a regular file (a pipe would block the reader), unreadable or larger.
std::optional<QByteArray> readFileCapped(const QString &path, qint64 maxBytes);

// Whether `path`, resolved as far as it exists (the canonical path of its deepest existing
// ancestor, where a link counts as existing even when it leads nowhere), is `canonicalFolder` or
// lies inside it. A folder still to be made under that ancestor is then made inside too.
bool resolvesInside(const QString &path, const QString &canonicalFolder);

// How writeCfgAtomically may be stopped before it touches anything, and a fault tests inject.
struct CfgWriteOptions {
    // Whether a config may be written at `path`; empty: always.
    std::function<bool(const QString &path)> writeAllowed;

    // The steps of a write. A test's fault hook answers an errno to make that step fail.
    enum class Step { write, flush, rename };
    std::function<std::optional<int>(Step)> faultForTesting;
};

// Writes `content` to `file` through its temporary sibling (file + ".kestrevan-tmp"): a new
// owner-only file, flushed to disk, then renamed over `file`. On any failure the sibling is removed
// and FileSystemException is thrown, so `file` is either the old one or the complete new one.
// A refused path throws "GSI cfg write refused under the test harness" before anything is written.
// Blocking: call it on a worker.
void writeCfgAtomically(const QString &file, const QByteArray &content, const CfgWriteOptions &options = {});

} // namespace kestrevan
