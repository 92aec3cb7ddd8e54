#include "core/services/error_reports/report_client.h"

#include "core/services/error_reports/diagnostic_http.h"
#include "core/services/error_reports/envelope.h"
#include "core/utils/clock.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

namespace kestrevan {

namespace {

// What the service shows about the machine: no host name, no user names.
QList<QPair<QString, OrderedFields>> standardContexts(const QString &clientVersion)
{
    return {
        {QStringLiteral("os"), OrderedFields{{QStringLiteral("name"), QStringLiteral("Linux")},
                                             {QStringLiteral("version"), QSysInfo::kernelVersion()},
                                             {QStringLiteral("build"), QSysInfo::prettyProductName()}}},
        {QStringLiteral("device"),
         OrderedFields{{QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
                       {QStringLiteral("processor_count"), QThread::idealThreadCount()}}},
        {QStringLiteral("app"), OrderedFields{{QStringLiteral("app_version"), clientVersion}}},
        {QStringLiteral("runtime"),
         OrderedFields{{QStringLiteral("name"), QStringLiteral("Qt")},
                       {QStringLiteral("version"), QString::fromLatin1(qVersion())}}},
    };
}

ReportBreadcrumb redactedCrumb(ReportBreadcrumb crumb)
{
    crumb.message = SecretRedactor::redact(crumb.message);
    crumb.category = SecretRedactor::redact(crumb.category);
    OrderedFields data;
    for (const auto &[name, value] : crumb.data.entries()) {
        data.insert(name, SecretRedactor::isSecretName(name)
                              ? QJsonValue(QString::fromLatin1(SecretRedactor::kReplacement))
                              : QJsonValue(SecretRedactor::redact(value.toString())));
    }
    crumb.data = data;
    return crumb;
}

} // namespace

ErrorReportClient::ErrorReportClient(ReportDsn dsn, ErrorReportOptions options,
                                     std::shared_ptr<DiagnosticHttp> http, QObject *parent)
    : QObject(parent), m_dsn(std::move(dsn)), m_options(std::move(options)), m_http(std::move(http))
{
    if (!m_http)
        m_http = std::make_shared<NetworkDiagnosticHttp>();
}

ErrorReportClient::~ErrorReportClient() = default;

std::unique_ptr<ErrorReportClient> ErrorReportClient::create(ErrorReportOptions options,
                                                             std::shared_ptr<DiagnosticHttp> http)
{
    if (options.dsn.trimmed().isEmpty())
        return nullptr;
    QString error;
    auto dsn = ReportDsn::parse(options.dsn, &error);
    if (!dsn) {
        qWarning().noquote() << "[Sentry] error reports stay off: the DSN was refused:" << error;
        return nullptr;
    }
    return std::make_unique<ErrorReportClient>(std::move(*dsn), std::move(options), std::move(http));
}

void ErrorReportClient::captureEvent(ReportEvent event)
{
    event.kind = ReportEvent::Kind::Event;
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event)]() mutable { process(std::move(event)); },
        Qt::QueuedConnection);
}

void ErrorReportClient::captureTransaction(ReportEvent transaction)
{
    if (m_options.tracesSampleRate <= 0 ||
        QRandomGenerator::global()->generateDouble() >= m_options.tracesSampleRate)
        return;
    transaction.kind = ReportEvent::Kind::Transaction;
    QMetaObject::invokeMethod(
        this, [this, transaction = std::move(transaction)]() mutable { process(std::move(transaction)); },
        Qt::QueuedConnection);
}

void ErrorReportClient::addBreadcrumb(ReportBreadcrumb crumb)
{
    m_breadcrumbs.push_back(redactedCrumb(std::move(crumb)));
    while (m_breadcrumbs.size() > size_t(kMaxBreadcrumbs))
        m_breadcrumbs.pop_front();
}

QList<ReportBreadcrumb> ErrorReportClient::breadcrumbs() const
{
    return QList<ReportBreadcrumb>(m_breadcrumbs.cbegin(), m_breadcrumbs.cend());
}

void ErrorReportClient::process(ReportEvent event)
{
    try {
        const bool transaction = event.kind == ReportEvent::Kind::Transaction;
        if (event.eventId.isEmpty())
            event.eventId = ReportEvent::newEventId();
        if (!event.timestamp.isValid())
            event.timestamp = Clock::instance().wallNow();
        if (m_options.release)
            event.release = m_options.release;
        auto contexts = standardContexts(m_options.clientVersion);
        for (const auto &[name, fields] : event.contexts) {
            bool replaced = false;
            for (auto &standard : contexts) {
                if (standard.first == name) {
                    standard.second = fields;
                    replaced = true;
                }
            }
            if (!replaced)
                contexts.append({name, fields});
        }
        event.contexts = contexts;
        if (transaction && !event.hasContext(QStringLiteral("trace"))) {
            event.setContext(QStringLiteral("trace"),
                             {{QStringLiteral("trace_id"), ReportEvent::newEventId()},
                              {QStringLiteral("span_id"), ReportEvent::newEventId().left(16)}});
        }
        if (!transaction)
            event.breadcrumbs = breadcrumbs();

        const ErrorReportOptions::Hook &hook =
            transaction ? m_options.beforeSendTransaction : m_options.beforeSend;
        if (hook) {
            auto kept = hook(std::move(event));
            if (!kept)
                return;
            event = std::move(*kept);
        }

        // One copy of the registered secrets for the whole report.
        const QStringList secrets = SecretRedactor::knownSecrets();
        const TextRedaction redact = [&secrets](const QString &text) {
            return SecretRedactor::redact(text, secrets);
        };
        QList<EnvelopeItem> items;
        items.append({transaction ? QStringLiteral("transaction") : QStringLiteral("event"),
                      encodeReportEvent(event, m_options.clientVersion, redact),
                      {},
                      {}});
        for (const ReportAttachment &attachment : event.attachments) {
            const bool text = attachment.contentType.startsWith(QLatin1String("text/"));
            items.append({QStringLiteral("attachment"),
                          text ? redact(QString::fromUtf8(attachment.data)).toUtf8() : attachment.data,
                          attachment.filename, attachment.contentType});
        }
        enqueue(encodeEnvelope(event.eventId, m_dsn.text(), Clock::instance().wallNow(), items));
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Sentry] could not prepare a report:" << QString::fromStdString(e.what());
    } catch (...) {
        qWarning().noquote() << "[Sentry] could not prepare a report";
    }
}

void ErrorReportClient::enqueue(QByteArray envelope)
{
    m_queue.push_back(std::move(envelope));
    if (m_queue.size() > size_t(kMaxQueuedEnvelopes)) {
        m_queue.pop_front();
        qWarning().noquote() << "[Sentry] report queue full; dropped the oldest report";
    }
    sendNext();
}

void ErrorReportClient::sendNext()
{
    if (m_sending || m_queue.empty())
        return;
    DiagnosticRequest request;
    request.url = m_dsn.envelopeUrl();
    request.headers = {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-sentry-envelope")},
        {QByteArrayLiteral("X-Sentry-Auth"), m_dsn.authHeader(m_options.clientVersion)}};
    request.body = std::move(m_queue.front());
    request.timeout = kPostTimeout;
    m_queue.pop_front();
    m_sending = true;
    m_http->post(request, this, [this](const DiagnosticResponse &response) {
        m_sending = false;
        if (!response.status)
            qWarning().noquote() << "[Sentry] report not delivered:" << response.error;
        else if (*response.status < 200 || *response.status > 299)
            qWarning().noquote() << "[Sentry] report refused with status" << *response.status;
        sendNext();
    });
}

} // namespace kestrevan
