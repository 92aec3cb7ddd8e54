#pragma once

#include "core/services/app_update/binary_update_applier.h"
#include "core/services/coach_install/zip_extract.h"

#include <QString>

#include <optional>

namespace kestrevan {

class ProcessRunner;

// The in-place install of an installed Kestrevan folder: the folder of the running executable,
// stamped with a "VERSION" file that names the running version (a build tree has none and is
// never swapped). A release is a ZIP of such a folder. `prepare` extracts it with the safe
// extractor into a hidden sibling of the installed folder, so the swap is two renames on one
// volume; `launch` writes "apply-update.sh" into the download folder and starts it with /bin/sh,
// detached. The script waits for this process to exit, swaps the folders, starts the new
// executable and, on every failure path, puts the old folder back and starts that.
class LinuxFolderApplier final : public BinaryUpdateApplier {
public:
    static constexpr char kVersionFile[] = "VERSION";
    static constexpr char kScriptName[] = "apply-update.sh";
    static constexpr char kLogName[] = "apply-update.log";
    static constexpr char kNoFolderInUpdate[] = "no Kestrevan folder inside the update";
    static constexpr char kNotInstalled[] = "not running from an installed Kestrevan folder";
    static constexpr char kNoHome[] = "HOME is not set";

    // What the applier reads once, at construction.
    struct Inputs {
        QString executable; // the resolved path of the running executable
        qint64 pid = 0;
        QString cacheRoot;      // the per-user cache folder; empty: none (no HOME)
        QString runningVersion; // the package's version text
        ProcessRunner *runner = nullptr;
        ZipExtractLimits limits;

        static Inputs ofThisProcess(ProcessRunner &runner, const QString &runningVersion);
    };

    explicit LinuxFolderApplier(Inputs inputs);

    void prepare(const QString &file, const AppVersion &target, QObject *context, PrepareDone done) override;
    ApplyOutcome launch() override;

    std::optional<QString> unsupportedReason() const override;
    std::optional<QString> downloadDirectory() const override;
    std::optional<QString> installedBundle() const override { return m_installed; }

    // Paths beside the installed folder; empty without one.
    QString stagingDir() const;
    QString stagedBundle() const;
    QString oldBundle() const;

    // The apply script, every value quoted with shQuote.
    QString helperScript() const;

private:
    QString folderName() const;
    QString executableName() const;
    // The one folder directly under `unpacked` that holds this executable and a "VERSION" of
    // `target`; none when there is no such folder or more than one.
    std::optional<QString> findStagedFolder(const QString &unpacked, const AppVersion &target) const;

    Inputs m_inputs;
    std::optional<QString> m_installed;
};

} // namespace kestrevan
