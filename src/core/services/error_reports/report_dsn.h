#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrevan {

// An error-report DSN, "https://<public key>@<host>[:port]/<project>": where envelopes go and how
// they authenticate.
class ReportDsn {
public:
    // Nothing (with the reason in `error`) for an unparsable DSN, one without key or numeric
    // project, or one that is not https while its host is not a loopback host.
    static std::optional<ReportDsn> parse(const QString &text, QString *error = nullptr);

    QString text() const { return m_text; }
    QString publicKey() const { return m_publicKey; }
    QString projectId() const { return m_projectId; }
    QString host() const { return m_base.host(); }

    // "<scheme>://<host>[:port]/api/<project>/envelope/".
    QUrl envelopeUrl() const;
    // "Sentry sentry_version=7, sentry_key=<key>, sentry_client=kestrevan/<version>".
    QByteArray authHeader(const QString &clientVersion) const;

private:
    QString m_text;
    QUrl m_base; // scheme, host, port and any path before the project
    QString m_publicKey;
    QString m_projectId;
};

} // namespace kestrevan
