#pragma once

#include "core/services/app_update/app_version.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrevan {

class ProcessRunner;

// How one step of an in-place install ended.
struct ApplyOutcome {
    bool ok = false;
    // For installers that need raised rights; the folder swap never does.
    bool needsElevation = false;
    QString text;

    static ApplyOutcome success() { return {true, false, {}}; }
    static ApplyOutcome failure(QString text) { return {false, false, std::move(text)}; }

    // "failed: " + text when not ok, else "ok" and the text when there is one; trimmed.
    QString toString() const;
};

// Installs a verified release over the running application in two halves: `prepare` stages the
// new application beside the installed one while this one still runs; `launch` starts a detached
// helper that swaps them once this process has exited. The caller exits right after a good launch.
class BinaryUpdateApplier {
public:
    using PrepareDone = std::function<void(const ApplyOutcome &outcome)>;

    virtual ~BinaryUpdateApplier() = default;

    // Stages the application inside the release file `file`, which must be of version `target`.
    // `done` runs once on a later turn of the event loop, unless `context` is gone by then.
    virtual void prepare(const QString &file, const AppVersion &target, QObject *context, PrepareDone done) = 0;
    virtual ApplyOutcome launch() = 0;

    // Why this installation cannot be updated in place, or none.
    virtual std::optional<QString> unsupportedReason() const = 0;
    // Where releases are downloaded to; none when there is no such folder.
    virtual std::optional<QString> downloadDirectory() const = 0;
    virtual std::optional<QString> installedBundle() const = 0;
};

// The text wrapped in single quotes for the shell, each single quote inside written as '\''.
QString shQuote(const QString &text);

// This platform's applier for the running process, which is at version `runningVersion`.
std::unique_ptr<BinaryUpdateApplier> defaultApplierForPlatform(ProcessRunner &runner, const QString &runningVersion);

} // namespace kestrevan
