/*
 * Gathers up to three logs, redacts and gzips them, posts them with metadata as a multipart form
 * and turns the answer into a receipt or an exception. An upload starts in send, which lets
 * buildRequest assemble the form asynchronously, then encodes and posts it. Log tails are read on
 * the calling thread and compressed on a worker; a log that is missing or fails is left out and
 * does not stop the upload. A first 503 leads to one more send after a delay. Each send holds its
 * own copy of the dependencies and watches the context through a QPointer, ending without a
 * callback once the context is gone.
 */
#include "data/datasources/remote/settings_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/network/backend_endpoints.h"
#include "core/network/backend_hosts.h"
#include "core/network/http_client.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/storage_paths.h"
#include "core/utils/clock.h"
#include "core/utils/future_result.h"
#include "core/utils/json_readers.h"
#include "core/utils/ordered_json.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "data/datasources/remote/diagnostics_log_compression.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent>

#include <stdexcept>

namespace kestrevan {

namespace {

const QString kUploadTag = QStringLiteral("[DiagnosticsUpload] ");
const QString kRule = QString(60, QChar(0x2500));
const QString kContext = QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics");

void uploadDebugLine(const QString &line)
{
    // Redacting here lets callers pass raw text, such as a server's answer, without doing it
    // themselves.
    qDebug().noquote() << SecretRedactor::redact(line);
}

// A log to attach: where it comes from and what it is sent as.
struct LogSource {
    QString field;
    QString fileName;
    // Empty when there is no support folder or the search found nothing; buildRequest then skips
    // the source.
    std::optional<QString> path;
    bool gameState = false;
};

// One attached log on its way through the worker: bytes in, gzip or the error out.
struct LogJob {
    QString field;
    QString fileName;
    LogRedactionInput input;
    QByteArray compressed;
    // Empty means success; buildRequest attaches the job only then.
    QString error;
};

bool isMainLog(const QString &path)
{
    // The folders count as well as the name: a main.log directly under some other logs folder does
    // not match.
    return path.endsWith(QStringLiteral("/_internal/logs/main.log"));
}

bool isGameStateLog(const QString &path)
{
    // Only the file name is compared, so the log matches at any depth.
    return QFileInfo(path).fileName() == QLatin1String("gsi_all_data.jsonl");
}

QString bodyText(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

std::exception_ptr generic(const QString &code)
{
    // The caller sees one fixed message for these failures; only the code tells them apart.
    return std::make_exception_ptr(
        ServerException(QString::fromLatin1(SettingsRemoteDatasourceImpl::kGenericMessage), code));
}

// The 200 answer: the response, or the error to hand on (a shape error passes out as it is).
std::exception_ptr readReceipt(const QByteArray &body, bool retry,
                               std::optional<DiagnosticsUploadResponse> &out)
{
    // Wrapped in a list so that a bare text or number decodes too and is named by its type.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &parseError);
    // The size test catches bodies that the added brackets make valid: an empty body becomes []
    // with no element, and 1,2 becomes [1,2] with two. Both are refused with UNKNOWN.
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        ErrorLogger::logError(std::runtime_error("Diagnostics upload: the answer is not JSON: " +
                                                 parseError.errorString().toStdString()),
                              kContext);
        return generic(QStringLiteral("UNKNOWN"));
    }
    const QJsonValue value = document.array().at(0);
    // Valid JSON of the wrong kind gets its own code and names the type received, with wording
    // that tells a first attempt from a retry.
    if (!value.isObject()) {
        const QString prefix = retry ? QStringLiteral("Expected JSON object on retry, got ")
                                     : QStringLiteral("Expected JSON object, got ");
        return std::make_exception_ptr(
            ServerException(prefix + jsonTypeName(value), QStringLiteral("BAD_RESPONSE_SHAPE")));
    }
    // If the model refuses the object, `out` stays empty and the caller gets the generic error;
    // the details go only to the error logger.
    try {
        out = DiagnosticsUploadResponse::fromJson(value.toObject());
    } catch (const std::exception &e) {
        ErrorLogger::logError(e, kContext);
        return generic(QStringLiteral("UNKNOWN"));
    }
    uploadDebugLine(kUploadTag + QStringLiteral("ticket_id: ") + out->ticketId);
    uploadDebugLine(kUploadTag + QStringLiteral("files_received: [") + out->filesReceived.join(QStringLiteral(", ")) +
              QStringLiteral("]"));
    // A null pointer is the sign of success, and `out` is filled whenever it is returned.
    return nullptr;
}

} // namespace

SettingsRemoteDatasourceImpl::SettingsRemoteDatasourceImpl(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

QString SettingsRemoteDatasourceImpl::baseUrl() const
{
    // The injected functions are optional. When one is not set, the application-wide value is
    // used, and the two getters below follow the same pattern.
    return m_deps.baseUrl ? m_deps.baseUrl() : BackendEndpoints::current().backendApi;
}

QString SettingsRemoteDatasourceImpl::applicationSupport() const
{
    return m_deps.applicationSupport ? m_deps.applicationSupport() : applicationSupportDirectory();
}

QString SettingsRemoteDatasourceImpl::appVersion() const
{
    return m_deps.appVersion ? m_deps.appVersion() : QCoreApplication::applicationVersion();
}

void SettingsRemoteDatasourceImpl::registerCoachSecrets() const
{
    // buildRequest calls this before it copies the known secrets and before it logs anything, so
    // the coach's secrets are covered in both places.
    if (!m_deps.coachSecrets)
        return;
    for (const std::optional<QString> &secret : m_deps.coachSecrets())
        SecretRedactor::registerSecret(secret);
}

std::optional<QByteArray> SettingsRemoteDatasourceImpl::readLogTail(const QString &path, const QString &field)
{
    QFile file(path);
    // A missing file is a normal case and gives nullopt, while one that exists but cannot be read
    // throws. buildRequest skips the first silently and logs the second.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const qint64 length = file.size();
    // A file of exactly the cap is still read whole; one byte more switches to the tail.
    if (length <= kMaxLogBytes) {
        const QByteArray whole = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(file.errorString().toStdString());
        return whole;
    }
    // A ranged read: only the tail is ever in memory.
    if (!file.seek(length - kMaxLogBytes))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray tail = file.read(kMaxLogBytes);
    // The file may be shortened by its writer between the size check and this read. Such a read
    // throws, so the log is left out.
    if (tail.size() != kMaxLogBytes)
        throw std::runtime_error("short read: " + file.errorString().toStdString());
    // The cut usually falls inside a line, so the broken first piece is dropped: "lf\nrow1\n"
    // becomes "row1\n". If there is no newline, or the first one is the last byte, the tail is
    // kept as it is, since cutting would leave nothing.
    const qsizetype newline = tail.indexOf('\n');
    if (newline >= 0 && newline < tail.size() - 1)
        tail.remove(0, newline + 1); // start at a whole line
    uploadDebugLine(kUploadTag + QStringLiteral("%1: tail-truncated %2B -> %3B (cap %4B)")
                         .arg(field)
                         .arg(length)
                         .arg(tail.size())
                         .arg(kMaxLogBytes));
    return tail;
}

std::optional<QString>
SettingsRemoteDatasourceImpl::findInCoachFolder(const QString &applicationSupport,
                                                const std::function<bool(const QString &path)> &matches)
{
    // An empty folder would turn the path below into one at the root of the file system.
    if (applicationSupport.isEmpty())
        return std::nullopt;
    const QString root = applicationSupport + QLatin1Char('/') + QLatin1String(coach_bundle::kRootName);
    if (!QFileInfo(root).isDir())
        return std::nullopt;
    const QString live = coach_bundle::bundleDirectory(applicationSupport);
    // Kept so that the second search can recognise the live bundle and pass over it.
    const QString liveName = QFileInfo(live).fileName();
    // Symbolic links are not followed: the listing stays inside the coach folder.
    const auto search = [&](const QString &folder, bool skipBundles) -> std::optional<QString> {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (skipBundles) {
                // The first path component under the root decides:
                // "x.previous/_internal/logs/main.log" gives "x.previous" and is passed over. The
                // live bundle is excluded too, as it has been searched by then.
                const QString top = QDir(root).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
                if (top == liveName || top.endsWith(QLatin1String(".previous")) ||
                    top.endsWith(QLatin1String(".failed")) || top.endsWith(QLatin1String(".staging")))
                    continue;
            }
            if (matches(path))
                return path;
        }
        return std::nullopt;
    };
    // The live bundle goes first so that its log wins over a copy elsewhere in the coach folder.
    // The wider search runs only if nothing is found there.
    if (QFileInfo(live).isDir()) {
        if (std::optional<QString> found = search(live, false))
            return found;
    }
    return search(root, true);
}

QPair<QByteArray, QByteArray> SettingsRemoteDatasourceImpl::encodeMultipart(const Request &request,
                                                                            const QByteArray &boundary)
{
    // A quote or line break in a name would end the quoted value or the header line early, so
    // these are percent-escaped: a"b becomes a%22b.
    const auto quoted = [](const QString &text) {
        QByteArray out = text.toUtf8();
        out.replace("\r", "%0D").replace("\n", "%0A").replace("\"", "%22");
        return out;
    };
    QByteArray body;
    for (const auto &[name, value] : request.fields) {
        // A part is the boundary line, its headers, a blank line, the content and a closing line
        // break. The line break after the content belongs to the delimiter, not to the value.
        body += "--" + boundary + "\r\n";
        body += "content-disposition: form-data; name=\"" + quoted(name) + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    for (const FilePart &file : request.files) {
        body += "--" + boundary + "\r\n";
        body += "content-type: application/octet-stream\r\n";
        body += "content-disposition: form-data; name=\"" + quoted(file.field) + "\"; filename=\"" +
                quoted(file.fileName) + "\"\r\n\r\n";
        // File bytes go in unescaped, so correct framing depends on the boundary not occurring
        // inside them.
        body += file.bytes + "\r\n";
    }
    // The two extra dashes mark the end of the form; with no parts at all, this line is the whole
    // body.
    body += "--" + boundary + "--\r\n";
    // Returned as a pair so that the header and the body name the same boundary.
    return {"multipart/form-data; boundary=" + boundary, body};
}

void SettingsRemoteDatasourceImpl::buildRequest(const QString &sessionToken, QObject *context,
                                                std::function<void(Request)> done) const
{
    // Must come before the copy of the known secrets below, or the worker would redact without
    // these.
    registerCoachSecrets();

    Request request;
    request.url = QUrl(baseUrl() + QLatin1String(kPath));
    // The identity headers are chosen by URL, so the URL has to be set first.
    for (const auto &header : clientIdentityHeadersFor(request.url))
        request.headers.append(header);
    request.headers.append({QStringLiteral("X-API-Key"), sessionToken});

    OrderedJsonObject metadata;
    metadata.insert(QStringLiteral("client_timestamp"),
                    Clock::instance().wallNow().toUTC().toString(Qt::ISODateWithMs));
    metadata.insert(QStringLiteral("app_version"), appVersion());
    metadata.insert(QStringLiteral("os"), QStringLiteral("linux"));
    request.fields.append({QStringLiteral("metadata"), QString::fromUtf8(metadata.toJson())});

    const QString support = applicationSupport();
    QList<LogSource> sources;
    LogSource backendLog{
        QStringLiteral("kestrevan_backend_log"), QStringLiteral("kestrevan_backend_log.gz"), {}, false};
    // This log has a fixed place in the support folder, whereas the other two are searched for in
    // the coach folder.
    if (!support.isEmpty())
        backendLog.path = support + QLatin1Char('/') + QLatin1String(CoachLog::kFileName);
    sources << backendLog;
    sources << LogSource{QStringLiteral("main_log"), QStringLiteral("main_log.gz"),
                         findInCoachFolder(support, isMainLog), false};
    sources << LogSource{QStringLiteral("gsi_all_data"), QStringLiteral("gsi_all_data.gz"),
                         findInCoachFolder(support, isGameStateLog), true};

    QList<LogJob> jobs;
    // Copied once here and given to each job, so all logs of one request are redacted with the
    // same list.
    const QStringList secrets = SecretRedactor::knownSecrets();
    for (const LogSource &source : sources) {
        if (!source.path)
            continue;
        // Caught for each log separately, so one unreadable file leaves the others attached.
        try {
            std::optional<QByteArray> bytes = readLogTail(*source.path, source.field);
            if (!bytes)
                continue;
            jobs.append(LogJob{source.field, source.fileName, {*bytes, secrets, source.gameState}, {}, {}});
        } catch (const std::exception &e) {
            uploadDebugLine(
                kUploadTag +
                QStringLiteral("Could not attach %1: %2").arg(source.field, QString::fromUtf8(e.what())));
        }
    }

    // Redaction and compression run on a worker over copies; the request is finished back here.
    QFuture<QList<LogJob>> work = QtConcurrent::run([jobs]() mutable {
        for (LogJob &job : jobs) {
            // An exception leaving the worker would lose the whole batch; caught here, it costs
            // only this log.
            try {
                job.compressed = redactAndGzipLogBytes(job.input);
            } catch (const std::exception &e) {
                job.error = QString::fromUtf8(e.what());
            }
            // The raw log is no longer needed, and dropping it keeps it out of the list handed
            // back.
            job.input.bytes.clear();
        }
        return jobs;
    });
    onFutureResult(
        work, context,
        [request = std::move(request), done = std::move(done)](const QList<LogJob> &done_) mutable {
            // The jobs keep the order of the sources, and so do the attached files.
            for (const LogJob &job : done_) {
                if (!job.error.isEmpty()) {
                    uploadDebugLine(kUploadTag + QStringLiteral("Could not attach %1: %2").arg(job.field, job.error));
                    continue;
                }
                request.files.append(FilePart{job.field, job.fileName, job.compressed});
            }
            // Called even when no log survived; the form then carries the metadata alone. The
            // request is moved out, so this callback is good for one run.
            done(std::move(request));
        });
}

void SettingsRemoteDatasourceImpl::uploadDiagnostics(const QString &sessionToken, QObject *context,
                                                     UploadDone done)
{
    send(sessionToken, false, context, std::move(done));
}

void SettingsRemoteDatasourceImpl::send(const QString &sessionToken, bool retry, QObject *context,
                                        UploadDone done) const
{
    // The datasource may go before the answer: the call keeps a copy of what it needs.
    const auto self = std::make_shared<SettingsRemoteDatasourceImpl>(m_deps);
    // Turns null when the context is destroyed, which the later steps test before using it.
    QPointer<QObject> guard(context);
    buildRequest(sessionToken, context, [self, sessionToken, retry, guard, done](Request request) {
        if (!guard)
            return;
        QStringList lines{kRule, QStringLiteral("URL: ") + request.url.toString()};
        lines << QStringLiteral("Headers:");
        // Redacted as pairs here, while name and value are still separate; uploadDebugLine sees
        // only the finished line.
        for (const auto &[name, value] : SecretRedactor::redactHeaders(request.headers))
            lines << QStringLiteral("  %1: %2").arg(name, value);
        lines << QStringLiteral("Fields:");
        for (const auto &[name, value] : request.fields)
            lines << QStringLiteral("  %1: %2").arg(name, value);
        lines << QStringLiteral("Files:");
        // Only names and compressed sizes are logged, not the contents.
        for (const FilePart &file : request.files)
            lines << QStringLiteral("  %1=%2 (%3B)").arg(file.field, file.fileName).arg(file.bytes.size());
        lines << kRule;
        for (const QString &line : lines)
            uploadDebugLine(kUploadTag + line);

        // Nothing scans the files for the boundary. Two random 64-bit numbers, written in base 36,
        // make a chance match with their bytes extremely unlikely.
        const QByteArray boundary = "kestrevan-" +
                                    QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const auto [contentType, body] = encodeMultipart(request, boundary);

        BaseOptions options;
        options.baseUrl = request.url.toString(); // the key's origin
        // Any status is an answer: the table below reads it.
        options.validateStatus = [](int) { return true; };
        HttpClient client(std::move(options));
        PerRequestOptions perRequest;
        for (const auto &[name, value] : request.headers)
            perRequest.headers.set(name.toUtf8(), value.toUtf8());
        perRequest.headers.set("Content-Type", contentType);
        // The answer is kept as bytes because readReceipt parses the body itself, and failures
        // quote it as text.
        perRequest.responseType = ResponseType::Bytes;
        // The limit belongs to one request, so a retry starts with a full one.
        perRequest.deadline = std::chrono::duration_cast<std::chrono::milliseconds>(kSendLimit);
        RequestOptions sendOptions = client.compose("POST", request.url.toString(), {}, perRequest, body);
        sendOptions.originBoundHeaders.append("X-API-Key");

        QObject *ctx = guard.data();
        client.send(sendOptions, ctx, [self, sessionToken, retry, guard, done](const HttpResult &result) {
            // Since every status is accepted, this branch is for requests that failed for another
            // reason, such as a lost connection. They are not retried.
            if (!result.isOk()) {
                ErrorLogger::logError(std::runtime_error(result.error().toString().toStdString()), kContext);
                return done(std::nullopt, generic(QStringLiteral("UNKNOWN")));
            }
            const int status = result.response().status();
            const QByteArray &raw = result.response().rawBody;
            uploadDebugLine(kUploadTag +
                      (retry ? QStringLiteral("Retry response %1: %2") : QStringLiteral("Response %1: %2"))
                          .arg(status)
                          .arg(bodyText(raw)));
            // Only 200 is a receipt; on a first attempt another success code such as 204 falls to
            // the default case and is reported as an error.
            if (status == 200) {
                std::optional<DiagnosticsUploadResponse> response;
                if (std::exception_ptr error = readReceipt(raw, retry, response))
                    return done(std::nullopt, error);
                return done(response, nullptr);
            }
            // Stands before the switch so that a second attempt always ends here, whatever its
            // status. A 503 followed by a 401 therefore gives the generic error with code 503, not
            // the unauthorized one, and no third attempt is made.
            if (retry) {
                ErrorLogger::logError(
                    std::runtime_error(QStringLiteral("Diagnostics upload 503 retry failed: %1 body=%2")
                                           .arg(status)
                                           .arg(SecretRedactor::redact(bodyText(raw)))
                                           .toStdString()),
                    kContext + QStringLiteral(":503-retry"));
                return done(std::nullopt, generic(QStringLiteral("503")));
            }
            // Reached only on the first attempt. The known refusals get a message of their own and
            // are not sent to the error logger.
            switch (status) {
            case 401:
                return done(std::nullopt,
                            std::make_exception_ptr(UnauthorizedException(
                                QStringLiteral("Unauthorized. Please re-authenticate and try again."),
                                QStringLiteral("UNAUTHORIZED"))));
            case 413:
                return done(std::nullopt,
                            std::make_exception_ptr(ServerException(
                                QStringLiteral("Log files too large to upload."), QStringLiteral("413"))));
            case 429:
                return done(std::nullopt,
                            std::make_exception_ptr(ServerException(
                                QStringLiteral("Upload limit reached (5/hour). Please try again later."),
                                QStringLiteral("429"))));
            case 503:
                uploadDebugLine(kUploadTag + QStringLiteral("503 received, retrying in 3s..."));
                // With no context left there is nobody to tell, so no retry is scheduled.
                if (!guard)
                    return;
                // The second send builds the request afresh, so the logs are read again and the
                // timestamp is new. Passing true is what limits the retries to one, and the
                // captured copy keeps the dependencies alive during the wait.
                Timer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kRetryDelay),
                                  guard.data(), [self, sessionToken, guard, done] {
                                      if (guard)
                                          self->send(sessionToken, true, guard.data(), done);
                                  });
                return;
            default:
                // Other statuses keep their number as the code: a 500 gives code 500 and a log
                // context ending in ":500".
                ErrorLogger::logError(
                    std::runtime_error(QStringLiteral("Diagnostics upload failed: %1 body=%2")
                                           .arg(status)
                                           .arg(SecretRedactor::redact(bodyText(raw)))
                                           .toStdString()),
                    kContext + QStringLiteral(":") + QString::number(status));
                return done(std::nullopt, generic(QString::number(status)));
            }
        });
    });
}

} // namespace kestrevan
