#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// A plain-text session log in the documents folder ("kestrevan_logs"), for the user to hand over
// when asking for support. Each line is also printed to the console. Lines pass the secret
// redactor first; the files are readable by their owner only (0600). Never throws; its own
// failures go to the console only.
class KestrevanLogger {
public:
    static constexpr char kFolderName[] = "kestrevan_logs";

    // `documentsDirectory` holds the log folder; empty: there is none, and lines reach the console only.
    explicit KestrevanLogger(QString documentsDirectory) : m_documents(std::move(documentsDirectory)) {}
    KestrevanLogger(const KestrevanLogger &) = delete;
    KestrevanLogger &operator=(const KestrevanLogger &) = delete;

    // The one start-up created.
    static KestrevanLogger &instance();

    // Starts a new log file "kestrevan_<local time>.log" and writes the four header lines. Files of
    // earlier calls stay. When the folder cannot be made the previous file stays current.
    void initialize();

    // One line: local ISO time, " ", "[tag] " when a tag is given, the message. Lines logged before
    // the first initialize() reach only the console.
    void log(const QString &message, const std::optional<QString> &tag = std::nullopt);

    // The current log file, or none before the first successful initialize().
    std::optional<QString> getLogFilePath() const { return m_path; }

private:
    QString m_documents;
    std::optional<QString> m_path;
};

} // namespace kestrevan
