#pragma once

#include "core/startup/startup_job.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrevan {

class Clock;

// The one-time move of the application's data from the folder an earlier build used: the sibling
// of the application-support folder named by the former identifier. The copy runs in-process on a
// worker under its budget; the marker is written only after a full copy, and the old folder is
// never deleted. Never fails its caller.
class LegacyMigration {
public:
    static constexpr char kMarkerName[] = ".migrated_from_com_example";
    static constexpr char kFormerIdentifier[] = "com.example.kestrevan";
    static constexpr std::chrono::seconds kCopyBudget{90};

    struct Options {
        QString supportDirectory;                                  // S
        QString formerIdentifier = QString::fromLatin1(kFormerIdentifier); // names L beside S
        Clock *clock = nullptr;                                    // null: the process clock
        std::function<void(const QString &line)> print;            // empty: qInfo
    };

    // The legacy folder L for `supportDirectory`.
    static QString legacyDirectory(const QString &supportDirectory, const QString &formerIdentifier);

    // Copies the contents of `from` into `to` (created when missing): hidden entries included,
    // links recreated as links and never followed, special files skipped. Stops early, with an
    // error, once `abandon` is set. Returns an empty text on success, else the error.
    static QString copyContents(const QString &from, const QString &to,
                                const std::shared_ptr<std::atomic_bool> &abandon = {});

    // Runs the migration; `done` is called once it has finished or given up.
    static void run(Options options, QObject *context, std::function<void()> done);
};

} // namespace kestrevan
