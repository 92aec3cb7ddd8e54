#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace kestrevan {

// The directory the application shares with the coach: the coach writes its status files there
// and the application reads them. Names the files; their formats belong to their readers.
class CoachRuntimeDir {
public:
    static constexpr char kEnvVariable[] = "KESTREVAN_RUNTIME_DIR";

    explicit CoachRuntimeDir(QString path, std::optional<QString> refusal = std::nullopt)
        : m_path(std::move(path)), m_refusal(std::move(refusal))
    {
    }

    const QString &path() const { return m_path; }
    // Why the folder must not be used: a symbolic link, not a folder, another user's, or open to
    // others in a way that cannot be narrowed. None when it may be used (or does not exist).
    const std::optional<QString> &refusal() const { return m_refusal; }

    QString heartbeatPath() const { return file(QStringLiteral("heartbeat.json")); }
    QString sessionPath() const { return file(QStringLiteral("session.json")); }
    QString sentinelBeaconPath() const { return file(QStringLiteral("sentinel.json")); }
    QString episodePath() const { return file(QStringLiteral("episode.json")); }
    QString faulthandlerDumpPath() const { return file(QStringLiteral("faulthandler.dump")); }
    QString flightRecorderPath() const { return file(QStringLiteral("flight_recorder.bin")); }
    QString flightRecorderPrevPath() const { return file(QStringLiteral("flight_recorder.bin.prev")); }
    QString flightRecorderNdjsonPath() const { return file(QStringLiteral("flight_recorder.ndjson")); }
    QString spoolDirPath() const { return file(QStringLiteral("spool")); }
    QString outboxDirPath() const { return file(QStringLiteral("outbox")); }
    QString shutdownExpectedHintPath() const { return file(QStringLiteral("shutdown_expected.marker")); }
    QString cleanExitMarkerPath() const { return file(QStringLiteral("clean_exit.marker")); }
    QString forensicsDonePath() const { return file(QStringLiteral("forensics_done.json")); }
    // Written by the coach with its control token; read by the control-API client.
    QString coachControlPath() const { return file(QStringLiteral("coach_control.json")); }

    // The directory for this process's environment, created with its parents, itself mode 0700.
    // One that exists must be this user's folder, not a link; its group and other bits are
    // cleared. Otherwise it is answered with its refusal, which is also printed. Never throws: a
    // directory that cannot be created is still answered, and readers find its files absent.
    static CoachRuntimeDir resolve();

    // The path without creating anything:
    // 1. KESTREVAN_RUNTIME_DIR when it is not blank, exactly as given (spaces kept);
    // 2. else, with HOME set, "runtime" in `cachesDirectory` (the per-user caches folder when
    //    empty; HOME/.cache/Kestrevan when the system names none);
    // 3. else "kestrevan_runtime" relative to the working directory.
    static QString resolveRuntimeDirPath(const QProcessEnvironment &environment,
                                         const QString &cachesDirectory = QString());

private:
    QString file(const QString &name) const;

    QString m_path;
    std::optional<QString> m_refusal;
};

// The runtime directory the parts of the coach runtime share, resolved (and so created) on first
// use rather than when the runtime is made.
class LazyCoachRuntimeDir {
public:
    const CoachRuntimeDir &get()
    {
        if (!m_dir)
            m_dir = CoachRuntimeDir::resolve();
        return *m_dir;
    }

private:
    std::optional<CoachRuntimeDir> m_dir;
};

} // namespace kestrevan
