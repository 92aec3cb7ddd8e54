/*
 * Runs a diagnostics upload from the repository down to the bytes on the wire and checks what is
 * sent, how replies are mapped and when a retry happens. A test writes log files into a temporary
 * support folder, scripts the loopback server's replies, starts the upload and then takes the
 * received request apart with parseMultipart() and gunzip(). Time moves only when a test advances
 * the manual clock, so the retry delay and the time-out can be checked at their exact limits.
 * Error reports land in a recording sink that the tests compare with the expected reasons.
 */
#include "console_capture.h"
#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/network_info.h"
#include "core/utils/secret_redactor.h"
#include "data/datasources/remote/diagnostics_log_compression.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/settings_repository.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The limit applies to the log text before compression. The expected console line spells it out as
// 5242880 bytes.
constexpr qint64 kCap = SettingsRemoteDatasourceImpl::kMaxLogBytes;
const QByteArray kPath = "/diagnostics/upload";
const QString kSessionToken = QStringLiteral("session-token-0123456789abcdef");
// This token and the next reach the client through coachSecrets; the tests do not register them
// with SecretRedactor themselves. The session token takes the other way and is registered
// explicitly where a log contains it.
const QString kControlToken = QStringLiteral("ctl7Hq2LmZ9xWv3RtY8pKd");
const QString kGsiToken = QStringLiteral("gsiN4bV6cX8zQ1wE3rT5yU");
// Folder of the live bundle, relative to the support folder. Its siblings with a suffix such as
// .previous or .failed are other bundles, whose logs must not be picked up.
const QString kCoachDir = QStringLiteral("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach");

// Unpacks a whole gzip member. Data that is corrupt or ends early stops the loop with another
// status than Z_STREAM_END and gives a marker text, so a comparison fails visibly instead of
// matching an empty log.
QByteArray gunzip(const QByteArray &data)
{
    z_stream stream{};
    // 15 is zlib's largest window, and adding 16 makes it accept the gzip wrapper alone, so a bare
    // zlib stream is rejected.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    // zlib declares its input pointer as non-const but does not write through it, hence the
    // const_cast.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype before = out.size();
        out.resize(before + 1024 * 1024);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = 1024 * 1024;
        status = inflate(&stream, Z_NO_FLUSH);
        // Trims the block to what was really written. For 1.5 MiB of output the first round fills
        // its 1 MiB, the second leaves half of its block unused, and the array ends at 1.5 MiB.
        out.resize(before + 1024 * 1024 - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray("<not gzip>");
}

// One part of a multipart body as the server saw it.
struct Part {
    QByteArray name;
    // Empty when the part has no filename parameter, which tells a plain form field from a file.
    std::optional<QByteArray> fileName;
    QByteArray body;
};

// Reads one quoted parameter from a part's headers, or gives an empty array when it is absent.
QByteArray dispositionParameter(const QByteArray &headers, const QByteArray &key)
{
    // The leading "; " keeps a search for name from matching inside filename.
    const QByteArray marker = "; " + key + "=\"";
    const qsizetype at = headers.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    return headers.mid(start, headers.indexOf('"', start) - start);
}

// The parts of a multipart/form-data request, in order; empty when it is not one.
QList<Part> parseMultipart(const HttpRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    if (!type.startsWith(prefix))
        return {};
    // Everything after the prefix is taken as the boundary, so it has to be unquoted and the last
    // parameter of the header.
    const QByteArray delimiter = "--" + type.mid(prefix.size());
    QList<Part> parts;
    const QByteArray &body = request.body;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (body.mid(start, 2) == "--")
            break;
        start += 2; // CRLF
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", start);
        const QByteArray headers = body.mid(start, headersEnd - start);
        // The line break before a delimiter belongs to the delimiter and not to the part.
        // Searching for both together keeps two stray bytes off the end of a gzip body.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        Part part;
        part.name = dispositionParameter(headers, "name");
        if (headers.contains("filename=\""))
            part.fileName = dispositionParameter(headers, "filename");
        // With the header block ending at 100 and the next delimiter's line break at 150, the body
        // starts at 104 and has 46 bytes.
        part.body = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Steps over the line break so that the position is again that of a delimiter, as the top
        // of the loop expects.
        at = next < 0 ? -1 : next + 2;
    }
    return parts;
}

// Gives the first part of that name. Absence is a value of its own, since several tests assert
// that a log was not sent.
std::optional<Part> partNamed(const QList<Part> &parts, const QByteArray &name)
{
    for (const Part &part : parts)
        if (part.name == name)
            return part;
    return std::nullopt;
}

// Lines of uneven length, so that a cut lands inside one.
QByteArray logText(qint64 size)
{
    QByteArray out;
    out.reserve(size + 100);
    // The filler runs from 0 to 36 characters. The last line may overshoot the size by less than
    // the 100 bytes reserved, and the truncation then makes the length exact, which usually leaves
    // the text without a final newline.
    for (int i = 0; out.size() < size; ++i)
        out += "2026-12-17 06:00:00 line " + QByteArray::number(i) + ' ' + QByteArray(i % 37, 'x') + '\n';
    out.truncate(size);
    return out;
}

// A reply the client accepts as complete. The status test shows that leaving out received_at is
// enough to have it refused.
const QByteArray kReceipt =
    R"({"ticket_id":"T-1","received_at":"2026-12-17T06:00:00Z","files_received":["main_log"]})";

// The repository over the real datasource, against a loopback server, on the manual clock, with
// the application-support folder in a temporary one.
class DiagnosticsUploadTest : public ::testing::Test {
protected:
    // Wires the real repository and datasource to the fakes. The dependencies are functions that
    // read the fixture's members when called, so those members have to outlive the repository.
    DiagnosticsUploadTest() : clockOverride(clock), errorScope(errors), server(QHostAddress::LocalHost, clock)
    {
        // Registered secrets are process-wide, so leftovers of another test would change what gets
        // redacted here.
        SecretRedactor::clearSecrets();
        EXPECT_TRUE(server.listen());
        SettingsRemoteDatasourceImpl::Dependencies deps;
        // Cuts off the trailing slash, since the upload path brings its own leading one.
        deps.baseUrl = [this] { return server.url(QStringLiteral("/")).toString().chopped(1); };
        deps.applicationSupport = [this] { return home.path(); };
        deps.appVersion = [] { return QStringLiteral("1.4.2"); };
        // The empty entry in the middle stands for a secret that is not set. Redaction has to pass
        // over it and still reach the one behind it.
        deps.coachSecrets = [] {
            return QList<std::optional<QString>>{kControlToken, std::nullopt, kGsiToken};
        };
        repository = std::make_unique<SettingsRepositoryImpl>(
            std::make_shared<SettingsRemoteDatasourceImpl>(deps), NetworkInfo(reachability));
    }
    ~DiagnosticsUploadTest() override { SecretRedactor::clearSecrets(); }

    // Starts an upload without waiting, for tests that must move the clock while it runs. Clearing
    // the result first keeps a later wait from ending on the previous answer.
    void start()
    {
        result.reset();
        repository->uploadDiagnostics(kSessionToken, &context,
                                      [this](const DiagnosticsUploadResult &r) { result = r; });
    }
    // Starts an upload and waits for its result. The clock stands still meanwhile, so this suits
    // uploads that end by themselves; one that waits for a retry or a time-out needs start() and
    // an advanced clock.
    DiagnosticsUploadResult upload()
    {
        start();
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(DiagnosticsUploadResult{});
    }
    // Index counts the requests in the server's log, so 1 is the retry after a 503. A request that
    // was not made gives an empty list.
    QList<Part> sentParts(int index = 0) const
    {
        const QList<HttpRequest> requests = server.requests();
        return index < requests.size() ? parseMultipart(requests.at(index)) : QList<Part>{};
    }
    // Returns a readable marker when the part is absent, which keeps a log that was not sent apart
    // from one that was empty.
    QByteArray sentLog(const QByteArray &field, int index = 0) const
    {
        const std::optional<Part> part = partNamed(sentParts(index), field);
        return part ? gunzip(part->body) : QByteArray("<absent>");
    }
    // A report without a reason becomes an empty string instead of being skipped, so the length
    // still counts the reports.
    QStringList errorReasons() const
    {
        QStringList reasons;
        for (const auto &error : errors.errors)
            reasons << error.reason.value_or(QString());
        return reasons;
    }

    // The declaration order carries meaning. The clock and the error sink come before the scopes
    // that install them, and the repository comes after the server, folder and context it uses, so
    // it is destroyed before them.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    RecordingErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    LoopbackHttpServer server;
    TempDir home;
    FakeReachability reachability;
    QObject context;
    std::unique_ptr<SettingsRepositoryImpl> repository;
    std::optional<DiagnosticsUploadResult> result;
};

// Covers both sides of the cap: a 12 MiB log is cut to its tail, a log of exactly the cap goes out
// whole.
TEST_F(DiagnosticsUploadTest, LongLogsAreSentAsTheGzipOfTheirLastLinesWithinTheCap)
{
    const QByteArray big = logText(12 * 1024 * 1024);
    home.write(kCoachDir + QStringLiteral("/_internal/logs/main.log"), big);
    // One line longer than the cap: a file of exactly the cap is sent whole.
    const QByteArray exact = "partial-looking first line\n" + logText(kCap - 27);
    // The first line has 27 bytes with its newline, which makes up the total. If the file were
    // treated as cut, that line would be dropped and the comparison below would fail.
    ASSERT_EQ(exact.size(), kCap);
    home.write(QStringLiteral("kestrevan_backend.log"), exact);
    server.route("POST", kPath, HttpResponse::json(200, kReceipt));

    ConsoleCapture console;
    const DiagnosticsUploadResult r = upload();
    ASSERT_TRUE(r.response) << (r.failure ? r.failure->message().toStdString() : "");
    EXPECT_EQ(r.response->ticketId, QStringLiteral("T-1"));
    EXPECT_EQ(r.response->filesReceived, QStringList{QStringLiteral("main_log")});

    // Rebuilds the expected tail: the last bytes up to the cap, then everything through the first
    // newline removed, because the cut can fall inside a line.
    QByteArray tail = big.right(kCap);
    tail.remove(0, tail.indexOf('\n') + 1);
    ASSERT_LT(tail.size(), kCap);
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print megabytes of log.
    EXPECT_TRUE(sentLog("main_log") == tail) << "the tail from its first whole line";
    EXPECT_TRUE(sentLog("kestrevan_backend_log") == exact) << "exactly the cap: whole";
    EXPECT_EQ(partNamed(sentParts(), "gsi_all_data"), std::nullopt) << "no capture: no part";
    EXPECT_EQ(partNamed(sentParts(), "main_log")->fileName, QByteArray("main_log.gz"));
    EXPECT_EQ(partNamed(sentParts(), "kestrevan_backend_log")->fileName,
              QByteArray("kestrevan_backend_log.gz"));

    const QString text = console.text();
    // The two sizes here are of plain text, 12582912 bytes before the cut. The size in the later
    // file list is that of the compressed part.
    EXPECT_TRUE(
        text.contains(QStringLiteral("[DiagnosticsUpload] main_log: tail-truncated %1B -> %2B (cap 5242880B)")
                          .arg(big.size())
                          .arg(tail.size())))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("kestrevan_backend_log: tail-truncated")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("main_log=main_log.gz (%1B)").arg(partNamed(sentParts(), "main_log")->body.size())));
    EXPECT_TRUE(text.contains(QStringLiteral("[DiagnosticsUpload] Response 200: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("[DiagnosticsUpload] ticket_id: T-1")));
    // This test does not register the session token, so its absence does not depend on a test
    // having prepared the redactor.
    EXPECT_FALSE(text.contains(kSessionToken)) << "the key is written redacted";
}

// With no log in the folder the upload still goes out, carrying the metadata field alone.
TEST_F(DiagnosticsUploadTest, TheRequestCarriesTheKeyAndTheMetadataInItsOrder)
{
    server.route("POST", kPath, HttpResponse::json(200, kReceipt));
    ASSERT_TRUE(upload().response);
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.header("X-API-Key"), kSessionToken.toUtf8());
    const QList<Part> parts = parseMultipart(request);
    ASSERT_EQ(parts.size(), 1) << "no log found: the metadata alone";
    EXPECT_EQ(parts.at(0).name, QByteArray("metadata"));
    EXPECT_EQ(parts.at(0).fileName, std::nullopt);
    // The clock has not moved since the request was built, so the same instant can be recomputed
    // here to the millisecond.
    const QString timestamp = clock.wallNow().toUTC().toString(Qt::ISODateWithMs);
    // Compares the text and not parsed JSON, which pins the key order and the absence of spaces.
    EXPECT_EQ(
        QString::fromUtf8(parts.at(0).body),
        QStringLiteral(R"({"client_timestamp":"%1","app_version":"1.4.2","os":"linux"})").arg(timestamp));
    EXPECT_TRUE(timestamp.endsWith(u'Z'));
}

// Three ways of cleaning meet here: known secret values are replaced in a log, authentication
// members of the game state are replaced by their name, and bytes that are not UTF-8 become
// replacement characters, one for each bad byte.
TEST_F(DiagnosticsUploadTest, SecretsGameStateAuthAndBadBytesAreHandledBeforeSending)
{
    home.write(QStringLiteral("kestrevan_backend.log"),
               "coach started with control " + kControlToken.toUtf8() + " and session " +
                   kSessionToken.toUtf8() + "\nbad bytes \xff\xfe here\n");
    // The second line holds values that are registered nowhere, a string under auth and a number
    // under token, so matching by value cannot catch them. The members have to be recognised by
    // their keys.
    home.write(kCoachDir + QStringLiteral("/logs/gsi_all_data.jsonl"),
               R"({"auth":{"token":")" + kGsiToken.toUtf8() +
                   R"("},"map":{"name":"start"}})"
                   "\n"
                   R"({"provider":{"name":"Dota 2"},"auth":"plainvalue42","token":1234567})"
                   "\n");
    // A stale bundle beside the live one is never read.
    home.write(
        QStringLiteral(
            "kestrevan_backend/kestrevan-coach-linux.previous/Kestrevan Coach/_internal/logs/main.log"),
        "old bundle\n");
    // Has to come before the upload, since redaction takes place while the request is being built.
    SecretRedactor::registerSecret(kSessionToken);
    server.route("POST", kPath, HttpResponse::json(200, kReceipt));
    ASSERT_TRUE(upload().response);

    const QString backend = QString::fromUtf8(sentLog("kestrevan_backend_log"));
    EXPECT_EQ(backend,
              QStringLiteral("coach started with control [REDACTED] and session [REDACTED]\nbad bytes "
                             "\uFFFD\uFFFD here\n"));
    const QString gsi = QString::fromUtf8(sentLog("gsi_all_data"));
    EXPECT_FALSE(gsi.contains(kGsiToken));
    EXPECT_FALSE(gsi.contains(QStringLiteral("plainvalue42")));
    EXPECT_FALSE(gsi.contains(QStringLiteral("1234567")));
    // The neighbouring members have to come through unchanged, or the capture would lose its use.
    EXPECT_TRUE(gsi.contains(QStringLiteral(R"("map":{"name":"start"})"))) << gsi.toStdString();
    EXPECT_TRUE(gsi.contains(QStringLiteral(R"("auth":"[REDACTED]")")));
    EXPECT_EQ(partNamed(sentParts(), "main_log"), std::nullopt) << "only the live bundle's log counts";
}

// The .failed and .staging bundles hold a matching file from the start and are still passed over
// in favour of the unrelated folder. Once the live bundle has the file, it wins over that folder
// too.
TEST_F(DiagnosticsUploadTest, TheLiveBundleIsSearchedBeforeTheRestOfTheCoachFolder)
{
    home.write(QStringLiteral(
                   "kestrevan_backend/kestrevan-coach-linux.failed/Kestrevan Coach/_internal/logs/main.log"),
               "failed\n");
    home.write(QStringLiteral(
                   "kestrevan_backend/kestrevan-coach-linux.staging/Kestrevan Coach/_internal/logs/main.log"),
               "staging\n");
    home.write(QStringLiteral("kestrevan_backend/other/_internal/logs/main.log"), "elsewhere\n");
    // Searches afresh on each call, so the second search sees the live log written in between.
    const auto find = [&] {
        return SettingsRemoteDatasourceImpl::findInCoachFolder(home.path(), [](const QString &path) {
            return path.endsWith(QStringLiteral("/_internal/logs/main.log"));
        });
    };
    ASSERT_TRUE(find());
    EXPECT_TRUE(find()->endsWith(QStringLiteral("kestrevan_backend/other/_internal/logs/main.log")));
    home.write(kCoachDir + QStringLiteral("/_internal/logs/main.log"), "live\n");
    EXPECT_TRUE(find()->contains(QStringLiteral("kestrevan-coach-linux/Kestrevan Coach")));
    // A support folder that does not exist gives no match, even with a test that accepts every
    // path.
    EXPECT_EQ(SettingsRemoteDatasourceImpl::findInCoachFolder(home.filePath(QStringLiteral("nowhere")),
                                                              [](const QString &) { return true; }),
              std::nullopt);
}

// Maps a first reply to kind, message, code and error report. Expected refusals (401, 413, 429)
// and a body that is no JSON object are not reported; a 500 or a receipt that cannot be read is.
// The report's reason ends in the status for the 500 and has no suffix for the unreadable
// receipts.
TEST_F(DiagnosticsUploadTest, StatusesBecomeTheirMessagesAndCodes)
{
    const QString generic = QString::fromLatin1(SettingsRemoteDatasourceImpl::kGenericMessage);
    struct Row {
        HttpResponse reply;
        FailureKind kind;
        QString message;
        QString code;
        QString reported; // the error report's reason, or none
    };
    const QList<Row> rows = {
        {HttpResponse::json(401, "{}"),
         FailureKind::Unauthorized,
         QStringLiteral("Unauthorized. Please re-authenticate and try again."),
         QStringLiteral("UNAUTHORIZED"),
         {}},
        {HttpResponse::json(413, "{}"),
         FailureKind::Server,
         QStringLiteral("Log files too large to upload."),
         QStringLiteral("413"),
         {}},
        {HttpResponse::json(429, "{}"),
         FailureKind::Server,
         QStringLiteral("Upload limit reached (5/hour). Please try again later."),
         QStringLiteral("429"),
         {}},
        {HttpResponse::json(500, "boom"), FailureKind::Server, generic, QStringLiteral("500"),
         QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics:500")},
        {HttpResponse::json(200, R"({"ticket_id":"T","files_received":[]})"), FailureKind::Server, generic,
         QStringLiteral("UNKNOWN"), QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics")},
        {HttpResponse::json(200, R"({"ticket_id":"T","received_at":"x","files_received":[1]})"),
         FailureKind::Server, generic, QStringLiteral("UNKNOWN"),
         QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics")},
        {HttpResponse::text(200, "<html>"), FailureKind::Server, generic, QStringLiteral("UNKNOWN"),
         QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics")},
        {HttpResponse::json(200, "[1]"),
         FailureKind::Server,
         QStringLiteral("Expected JSON object, got array"),
         QStringLiteral("BAD_RESPONSE_SHAPE"),
         {}},
        {HttpResponse::json(200, "\"ok\""),
         FailureKind::Server,
         QStringLiteral("Expected JSON object, got string"),
         QStringLiteral("BAD_RESPONSE_SHAPE"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message.toStdString() + " / " + row.code.toStdString());
        // Both logs are emptied for each row, since the checks below count reports and requests
        // for that row alone.
        errors.errors.clear();
        server.clearLog();
        server.enqueue("POST", kPath, row.reply);
        const DiagnosticsUploadResult r = upload();
        ASSERT_TRUE(r.failure);
        EXPECT_FALSE(r.response);
        EXPECT_EQ(r.failure->kind(), row.kind);
        EXPECT_EQ(r.failure->message(), row.message);
        EXPECT_EQ(r.failure->code(), row.code);
        // A row without a reason expects no report at all, not a report with an empty reason.
        EXPECT_EQ(errorReasons(), row.reported.isEmpty() ? QStringList{} : QStringList{row.reported});
        EXPECT_EQ(server.requestCount(kPath), 1) << "no retry";
    }
}

// The retry is due 3 seconds after the 503, so the test stops at 2999 ms, sees nothing new, and
// adds the last millisecond.
TEST_F(DiagnosticsUploadTest, A503IsRetriedOnceAfterThreeSecondsWithAFreshRequest)
{
    server.enqueue("POST", kPath, HttpResponse::json(503, "busy"));
    server.enqueue("POST", kPath,
                   HttpResponse::json(200, R"({"ticket_id":"T-2","received_at":"x","files_received":[]})"));
    ConsoleCapture console;
    start();
    // The request count alone is not enough: the server has counted the request before the client
    // has read the 503. The console line shows that the delay has begun, so that advancing the
    // clock counts towards it.
    ASSERT_TRUE(waitUntil([&] {
        return server.requestCount(kPath) == 1 && console.text().contains(QStringLiteral("retrying in 3s"));
    }));
    advanceSettling(clock, 2999ms);
    drainEvents();
    EXPECT_EQ(server.requestCount(kPath), 1) << "not before 3 s";
    EXPECT_FALSE(result);
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->response);
    EXPECT_EQ(result->response->ticketId, QStringLiteral("T-2"));
    // With no logs, part 0 is the metadata. The clock moved 3 seconds between the requests, so
    // differing bodies show that the retry was built anew and not sent again as it was.
    EXPECT_NE(sentParts(0).at(0).body, sentParts(1).at(0).body) << "a new timestamp";
    EXPECT_TRUE(
        console.text().contains(QStringLiteral("[DiagnosticsUpload] 503 received, retrying in 3s...")));
    EXPECT_TRUE(console.text().contains(QStringLiteral("[DiagnosticsUpload] Retry response 200: ")));
}

// The second answer is final. A failing status there, even a 401, is presented as the original 503
// with the generic message and reported as 503-retry. A body of the wrong shape keeps its own
// message, which names the retry.
TEST_F(DiagnosticsUploadTest, ASecond503OrBadRetryAnswerGivesUp)
{
    struct Row {
        HttpResponse retry;
        QString message;
        QString code;
        QStringList reported;
    };
    const QString generic = QString::fromLatin1(SettingsRemoteDatasourceImpl::kGenericMessage);
    const QList<Row> rows = {
        {HttpResponse::json(503, "busy"),
         generic,
         QStringLiteral("503"),
         {QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics:503-retry")}},
        {HttpResponse::json(401, "{}"),
         generic,
         QStringLiteral("503"),
         {QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics:503-retry")}},
        {HttpResponse::json(200, "[]"),
         QStringLiteral("Expected JSON object on retry, got array"),
         QStringLiteral("BAD_RESPONSE_SHAPE"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code.toStdString());
        errors.errors.clear();
        server.clearLog();
        server.enqueue("POST", kPath, HttpResponse::json(503, "busy"));
        server.enqueue("POST", kPath, row.retry);
        server.route("POST", kPath, HttpResponse::json(200, kReceipt)); // a third request would succeed
        // A capture of its own for each row; text from the row before would otherwise end the wait
        // below too early.
        ConsoleCapture console;
        start();
        ASSERT_TRUE(waitUntil([&] { return console.text().contains(QStringLiteral("retrying in 3s")); }));
        advanceSettling(clock, 3s);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->failure);
        EXPECT_EQ(result->failure->message(), row.message);
        EXPECT_EQ(result->failure->code(), row.code);
        EXPECT_EQ(errorReasons(), row.reported);
        // Moves well past another 3-second delay, so a second retry would have had time to show
        // up.
        advanceSettling(clock, 10s);
        EXPECT_EQ(server.requestCount(kPath), 2) << "no second retry";
    }
}

// Checks the 30-second limit from both sides, 29 seconds and then one more. A time-out gives the
// generic message with UNKNOWN and is reported.
TEST_F(DiagnosticsUploadTest, NoAnswerWithinThirtySecondsAndOfflineFail)
{
    server.route("POST", kPath, HttpResponse::stall());
    start();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kPath) == 1; }));
    advanceSettling(clock, 29s);
    drainEvents();
    EXPECT_FALSE(result);
    advanceSettling(clock, 1s);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->failure);
    EXPECT_EQ(result->failure->code(), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(result->failure->message(), QString::fromLatin1(SettingsRemoteDatasourceImpl::kGenericMessage));
    EXPECT_EQ(errorReasons(), QStringList{QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics")});

    // Emptied so that the final count of zero speaks of the offline attempt alone.
    server.clearLog();
    reachability.online = false;
    const DiagnosticsUploadResult offline = upload();
    ASSERT_TRUE(offline.failure);
    EXPECT_EQ(offline.failure->kind(), FailureKind::Network);
    EXPECT_EQ(offline.failure->message(), QStringLiteral("No internet connection"));
    // Lets pending events run first, so that a request sent by mistake would be counted.
    drainEvents();
    EXPECT_EQ(server.requestCount(), 0) << "nothing sent";
}

TEST(DiagnosticsLogCompression, GzipIsARealGzipMemberAndAuthMembersGoByRule)
{
    const QByteArray text = logText(300000);
    const QByteArray zipped = gzipBytes(text);
    // A gzip header has ten bytes; the check also guards the three index reads that follow.
    ASSERT_GE(zipped.size(), 10);
    EXPECT_EQ(quint8(zipped[0]), 0x1f);
    EXPECT_EQ(quint8(zipped[1]), 0x8b);
    EXPECT_EQ(quint8(zipped[2]), 8) << "deflate";
    EXPECT_TRUE(gunzip(zipped) == text);
    // Empty input must still produce a complete member, because gunzip() answers a broken one with
    // its marker text, which is not empty.
    EXPECT_TRUE(gunzip(gzipBytes({})).isEmpty());

    struct Row {
        const char *in;
        const char *out;
    };
    for (const Row &row : {
             // An object under auth is replaced as a whole, nested token included, and the members
             // after it stay.
             Row{R"({"auth":{"token":"abc"},"x":1})", R"({"auth":"[REDACTED]","x":1})"},
             Row{R"({"auth" : "v\"q","token":42})", R"({"auth":"[REDACTED]","token":"[REDACTED]"})"},
             Row{R"({"player":{"name":"author"},"tokens":3})", R"({"player":{"name":"author"},"tokens":3})"},
         })
        EXPECT_EQ(redactGameStateAuthMembers(QString::fromUtf8(row.in)), QString::fromUtf8(row.out))
            << row.in;
}

} // namespace
