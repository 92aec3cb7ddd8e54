#pragma once

#include "core/startup/startup_job.h"

#include <QMap>
#include <QString>

namespace kestrevan {

class SentryService;

// Where start-up sends what it reports: the error reports in the application, a recording fake in
// tests. Never throws into its caller.
class StartupReporter {
public:
    virtual ~StartupReporter() = default;

    // An exception report carrying `tags`.
    virtual void reportException(const StartupError &error, const QMap<QString, QString> &tags) = 0;
    // A message report at level warning carrying `tags`.
    virtual void reportWarning(const QString &message, const QMap<QString, QString> &tags) = 0;
    // A tag every later report carries.
    virtual void setScopeTag(const QString &key, const QString &value) = 0;
};

// The error reports behind StartupReporter.
class SentryStartupReporter final : public StartupReporter {
public:
    explicit SentryStartupReporter(SentryService &sentry) : m_sentry(sentry) {}

    void reportException(const StartupError &error, const QMap<QString, QString> &tags) override;
    void reportWarning(const QString &message, const QMap<QString, QString> &tags) override;
    void setScopeTag(const QString &key, const QString &value) override;

private:
    SentryService &m_sentry;
};

} // namespace kestrevan
