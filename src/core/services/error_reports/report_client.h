#pragma once

#include "core/services/error_reports/report_dsn.h"
#include "core/services/error_reports/report_event.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class DiagnosticHttp;

struct ErrorReportOptions {
    using Hook = std::function<std::optional<ReportEvent>(ReportEvent)>;

    QString dsn; // empty: reporting is off
    std::optional<QString> release;
    double tracesSampleRate = 0;
    // Kept for the record: this client takes no profiles.
    double profilesSampleRate = 0;
    QString clientVersion = QStringLiteral("unknown");
    Hook beforeSend;            // returns the event to send, or nothing to drop it
    Hook beforeSendTransaction; // the same for transactions
};

// Our own small error-report client: it adds the standard contexts and the breadcrumbs, runs the
// before-send hooks, passes every text through the secret redactor and posts envelopes to the
// DSN's envelope endpoint, one at a time, from a bounded queue. A failed post is dropped, not retried.
class ErrorReportClient final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxQueuedEnvelopes = 30;
    static constexpr int kMaxBreadcrumbs = 100;
    static constexpr std::chrono::milliseconds kPostTimeout{std::chrono::seconds{10}};

    ErrorReportClient(ReportDsn dsn, ErrorReportOptions options, std::shared_ptr<DiagnosticHttp> http,
                      QObject *parent = nullptr);
    ~ErrorReportClient() override;

    // Nothing when the DSN is empty (reporting off) or refused (the reason goes to the console).
    // Without `http` the client posts over the network.
    static std::unique_ptr<ErrorReportClient> create(ErrorReportOptions options,
                                                     std::shared_ptr<DiagnosticHttp> http = nullptr);

    // Both are handled on a later turn of the event loop: callers never wait.
    void captureEvent(ReportEvent event);
    // Sent with the probability of the traces sample rate.
    void captureTransaction(ReportEvent transaction);

    // Kept for the next events, the newest kMaxBreadcrumbs. Redacted already here, so a secret
    // cleared later cannot leak through an old breadcrumb.
    void addBreadcrumb(ReportBreadcrumb crumb);
    QList<ReportBreadcrumb> breadcrumbs() const;

    const ErrorReportOptions &options() const { return m_options; }
    const ReportDsn &dsn() const { return m_dsn; }
    int queuedEnvelopes() const { return int(m_queue.size()); }
    bool isSending() const { return m_sending; }

private:
    void process(ReportEvent event);
    void enqueue(QByteArray envelope);
    void sendNext();

    ReportDsn m_dsn;
    ErrorReportOptions m_options;
    std::shared_ptr<DiagnosticHttp> m_http;
    std::deque<ReportBreadcrumb> m_breadcrumbs;
    std::deque<QByteArray> m_queue;
    bool m_sending = false;
};

} // namespace kestrevan
