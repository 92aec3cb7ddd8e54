#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>

namespace kestrevan {

// Where the coach updater's lines and reports go: the console, the coach lifecycle log, the error
// log and the error reports. An empty member drops what it would get, except the console.
struct CoachUpdaterReports {
    std::function<void(const QString &line)> print; // empty: the console, redacted
    std::function<void(const QString &line)> lifecycleLog;
    std::function<void(const std::exception_ptr &error, const QString &context)> logError;
    std::function<void(const QString &message, const QVariantMap &data)> breadcrumb;
    std::function<void(const QString &message, const QMap<QString, QString> &tags)> reportInfo;

    // Each with the updater's "[CoachUpdater] " tag.
    void console(const QString &line) const;
    void lifecycle(const QString &line) const;
    // `message` as an error, under `context`.
    void error(const QString &message, const QString &context) const;
    void error(const std::exception_ptr &error, const QString &context) const;
    void info(const QString &message, const QMap<QString, QString> &tags) const;
};

} // namespace kestrevan
