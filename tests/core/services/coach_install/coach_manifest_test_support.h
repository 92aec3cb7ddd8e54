#pragma once

#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach_install/manifest_signature.h"
#include "loopback_http_server.h"

#include <QMessageAuthenticationCode>

namespace kestrevan::test {

// Keeps every breadcrumb and report, in order.
class RecordingManifestReports final : public CoachManifestReports {
public:
    struct Breadcrumb {
        QString message;
        QString category;
        QList<QPair<QString, QString>> data;
    };
    struct Report {
        QString message;
        RejectionReportLevel level;
        QStringList fingerprint;
        QMap<QString, QString> tags;
    };

    void breadcrumb(const QString &message, const QString &category,
                    const QList<QPair<QString, QString>> &data) override
    {
        breadcrumbs.append({message, category, data});
    }
    void report(const QString &message, RejectionReportLevel level, const QStringList &fingerprint,
                const QMap<QString, QString> &tags) override
    {
        reports.append({message, level, fingerprint, tags});
    }

    QList<Breadcrumb> breadcrumbs;
    QList<Report> reports;
};

// The signature the publishing side sends: the hex HMAC-SHA256 of the body's bytes under the
// configured manifest key.
inline QByteArray signManifest(const QByteArray &body)
{
    return QMessageAuthenticationCode::hash(body, manifestKeyBytes(), QCryptographicHash::Sha256).toHex();
}

inline QByteArray manifestBody(const QByteArray &version, const QByteArray &notes = "plain")
{
    return R"({"schema":1,"linux":{"version":")" + version +
           R"(","url":"https://cdn.example/coach.zip","sha256":"","release_notes_url":")" + notes + R"("}})";
}

// A manifest answer as the static host sends it, signed unless told otherwise.
inline HttpResponse signedManifest(const QByteArray &body, std::optional<QByteArray> signature = std::nullopt)
{
    HttpResponse response = HttpResponse::json(200, body);
    response.header("x-coach-manifest-signature", signature.value_or(signManifest(body)));
    return response;
}

} // namespace kestrevan::test
