#pragma once

#include "data/models/coach_manifest.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kestrevan {

class SentryService;

// Where the coach manifest fetch and cache send what reaches the error reports: breadcrumbs and
// reports of a rejected or tampered manifest. Never throws into its caller.
class CoachManifestReports {
public:
    virtual ~CoachManifestReports() = default;

    // `data` in the order it is given.
    virtual void breadcrumb(const QString &message, const QString &category,
                            const QList<QPair<QString, QString>> &data) = 0;
    virtual void report(const QString &message, RejectionReportLevel level, const QStringList &fingerprint,
                        const QMap<QString, QString> &tags) = 0;
};

// The application's error reports (the consent rule applies there).
class SentryCoachManifestReports final : public CoachManifestReports {
public:
    explicit SentryCoachManifestReports(SentryService &sentry) : m_sentry(sentry) {}

    void breadcrumb(const QString &message, const QString &category,
                    const QList<QPair<QString, QString>> &data) override;
    void report(const QString &message, RejectionReportLevel level, const QStringList &fingerprint,
                const QMap<QString, QString> &tags) override;

private:
    SentryService &m_sentry;
};

} // namespace kestrevan
