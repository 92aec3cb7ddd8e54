/*
 * Drives file downloads against a loopback HTTP server and checks the bytes on disk, the ETag side
 * file, the progress reports and the error text. A partial file plus its stored ETag decides which
 * Range and If-Range headers go out, and the server's answer decides between appending, rewriting,
 * one fresh attempt or an error. The later tests cover size limits, refused URLs, the
 * Content-Range checks, free space and time-outs. Callbacks arrive through the event loop, so each
 * test that downloads waits for its result before it looks at the file.
 */
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/resumable_download.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr qint64 kSize = 200'000;
constexpr qint64 kPartial = 80'000;

// The pattern repeats every 251 bytes, and 80,000 is not a multiple of 251. Byte 0 is 0 while byte
// 80,000 is 120 (80,000 % 251 = 182, 182 * 31 % 251 = 120), so a body joined at the wrong offset
// shows up as different content.
QByteArray bodyOf(qint64 size)
{
    // The buffer starts with undefined content; the loop must write every index before it is
    // returned.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 31 % 251);
    return bytes;
}

// Holds what one finished download reported. The progress pairs are received bytes and total, in
// the order they were signalled.
struct DownloadRun {
    DownloadResult result;
    QList<QPair<qint64, qint64>> progress;
};

// Runs one download to its end on the event loop.
DownloadRun download(const QString &target, std::optional<qint64> expected, const QUrl &url, bool resume = true)
{
    // The callbacks write to these locals by reference, so the function must not return before the
    // wait below has ended.
    QObject context;
    DownloadRun run;
    std::optional<DownloadResult> result;
    downloadToFile(
        target, expected, [&](qint64 received, qint64 total) { run.progress.append({received, total}); }, url, resume,
        &context, [&](const DownloadResult &r) { result = r; });
    // An ASSERT cannot be used in a function that returns a value, so a time-out is recorded here
    // and the default result is handed back.
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    if (result)
        run.result = *result;
    return run;
}

// Builds a whole-body response; an empty etag leaves the header out rather than sending a blank
// one.
HttpResponse full(const QByteArray &body, const QByteArray &etag = {})
{
    HttpResponse response;
    response.body = body;
    if (!etag.isEmpty())
        response.header("ETag", etag);
    return response;
}

class ResumableDownloadTest : public ::testing::Test {
protected:
    // A failed listen is fatal here, so the test body does not run against a server without a
    // port.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QString target() const { return dir.filePath("coach/bundle.zip"); }
    QString etagFile() const { return ResumableDownload::etagFileFor(target()); }
    // Recreates what an interrupted download leaves behind. The stored ETag gets a trailing
    // newline that the downloader does not write itself, yet the If-Range value is expected
    // without it, so the reader has to trim. Passing no etag writes no side file.
    void leavePartial(const QByteArray &content, const std::optional<QByteArray> &etag)
    {
        dir.write("coach/bundle.zip", content);
        if (etag)
            dir.write("coach/bundle.zip.etag", *etag + "\n");
    }

    TempDir dir;
    LoopbackHttpServer server;
    const QByteArray body = bodyOf(kSize);
};

// Each row: what an earlier attempt left, how the server answers, what is asked and what remains.
TEST_F(ResumableDownloadTest, ResumesOrStartsOverAsTheAnswerAllows)
{
    const QByteArray strong = "\"v1\"";
    const QByteArray weak = "W/\"v1\"";
    // The server is set up by a callback because some rows need a queued first answer as well as a
    // standing route. The request count tells a resumed or plain download (1) from one that gave
    // up the partial and asked again (2).
    struct Case {
        const char *name;
        // Without a partial the loop writes no files at all, so a stored ETag has an effect only
        // together with one.
        std::optional<QByteArray> partial;
        std::optional<QByteArray> storedEtag;
        std::optional<qint64> expected;
        std::function<void(LoopbackHttpServer &, const QByteArray &)> serve;
        int requests;
        // An empty value in this field and the next means that the first request must not carry
        // that header.
        QByteArray firstRange;
        QByteArray firstIfRange;
        // Empty: the download succeeds with the whole body; else the error starts with it.
        QString error;
        // Read for failing rows only; when false, the ETag side file must be gone as well.
        bool fileKept = true;
        bool progressRestarts = false;
    };
    const Case cases[] = {
        {"strong ETag: Range and If-Range, the 206 is appended", body.left(kPartial), strong, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // The server honours the Range here, so 120,000 bytes are sent and appended to the
             // 80,000 already on disk.
             HttpResponse r = full(b, strong);
             r.servesRanges = true;
             s.route("GET", "/bundle.zip", r);
         },
         1, "bytes=80000-", strong, {}, true, false},
        {"weak ETag: Range without If-Range", body.left(kPartial), weak, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // If-Range needs a strong validator, so with a weak ETag the request carries the
             // Range alone. The ETag of the 206 still matches the stored one, and the partial is
             // continued.
             HttpResponse r = full(b, weak);
             r.servesRanges = true;
             s.route("GET", "/bundle.zip", r);
         },
         1, "bytes=80000-", "", {}, true, false},
        {"a 200 to the Range rewrites the file from byte 0", body.left(kPartial), strong, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) { s.route("GET", "/bundle.zip", full(b, strong)); }, 1,
         "bytes=80000-", strong, {}, true, true},
        {"416: exactly one fresh attempt", body.left(kPartial), strong, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // The queued answer is used up by the first request; the route below then serves the
             // second one, which asks for the whole body.
             s.enqueue("GET", "/bundle.zip",
                       HttpResponse::text(416, "").header("Content-Range", "bytes */200000"));
             s.route("GET", "/bundle.zip", full(b, strong));
         },
         2, "bytes=80000-", strong, {}, true, false},
        {"a 206 starting elsewhere: one fresh attempt, no error", body.left(kPartial), strong, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // The request asked for byte 80,000 onwards, but this answer covers 10 to 19.
             // Appending it would corrupt the file, so the partial is dropped.
             HttpResponse bad = HttpResponse::text(206, b.mid(10, 10));
             bad.header("Content-Range", "bytes 10-19/200000").header("ETag", strong);
             s.enqueue("GET", "/bundle.zip", bad);
             s.route("GET", "/bundle.zip", full(b, strong));
         },
         2, "bytes=80000-", strong, {}, true, false},
        {"a 206 without a total: one fresh attempt", body.left(kPartial), strong, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // Start and length are right here, 120,000 bytes from 80,000, and the "*" alone makes
             // the answer unusable because the object's size cannot be confirmed.
             HttpResponse bad = HttpResponse::text(206, b.mid(kPartial));
             bad.header("Content-Range", "bytes 80000-199999/*").header("ETag", strong);
             s.enqueue("GET", "/bundle.zip", bad);
             s.route("GET", "/bundle.zip", full(b, strong));
         },
         2, "bytes=80000-", strong, {}, true, false},
        {"a 206 carrying an ETag when none was stored: one fresh attempt", body.left(kPartial), std::nullopt, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // With no stored ETag nothing ties the partial to this version of the object. The 206
             // is therefore not appended, and the second request, having no Range, gets the full
             // body.
             HttpResponse r = full(b, strong);
             r.servesRanges = true;
             s.route("GET", "/bundle.zip", r);
         },
         2, "bytes=80000-", "", {}, true, false},
        {"a partial as large as the expected size starts from 0", bodyOf(kSize), strong, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) { s.route("GET", "/bundle.zip", full(b, strong)); }, 1, "",
         "", {}, true, false},
        {"no length announced and none expected: any length is taken", std::nullopt, std::nullopt, std::nullopt,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // Chunked framing sends no Content-Length, so neither side gives a size and the end
             // of the body decides.
             HttpResponse r = full(b);
             r.framing = HttpResponse::Framing::Chunked;
             s.route("GET", "/bundle.zip", r);
         },
         1, "", "", {}, true, false},
        {"a Content-Length other than the manifest size: nothing written", std::nullopt, std::nullopt, 999,
         [&](LoopbackHttpServer &s, const QByteArray &b) { s.route("GET", "/bundle.zip", full(b)); }, 1, "", "",
         "server sends 200000 bytes, expected 999 for http://127.0.0.1", false, false},
        {"a body past the announced length: the file is deleted", std::nullopt, std::nullopt, kSize / 2,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // Without a Content-Length the excess over 100,000 bytes shows only while the body is
             // being read. The file already holds data by then and must be deleted.
             HttpResponse r = full(b, strong);
             r.framing = HttpResponse::Framing::Chunked;
             s.route("GET", "/bundle.zip", r);
         },
         1, "", "", "server sent more than 100000 bytes for http://127.0.0.1", false, false},
        {"a body short of the expected size: the file stays", std::nullopt, std::nullopt, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // The body ends cleanly after 50,000 bytes, so only the expected size reveals that it
             // is incomplete. The file stays because a later attempt can continue it.
             HttpResponse r = full(b.left(50'000));
             r.framing = HttpResponse::Framing::Chunked;
             s.route("GET", "/bundle.zip", r);
         },
         1, "", "", "incomplete download: 50000 of 200000 bytes for http://127.0.0.1", true, false},
        {"another status: an HTTP error", std::nullopt, std::nullopt, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &) { s.route("GET", "/bundle.zip", HttpResponse::text(404, "no")); },
         1, "", "", "download HTTP 404 for http://127.0.0.1", false, false},
        {"a 206 nobody asked for", std::nullopt, std::nullopt, kSize,
         [&](LoopbackHttpServer &s, const QByteArray &b) {
             // There is no partial, so no Range was sent. Even a range that starts at 0 is
             // refused, since its 10 bytes are not the whole object.
             s.route("GET", "/bundle.zip",
                     HttpResponse::text(206, b.left(10)).header("Content-Range", "bytes 0-9/200000"));
         },
         1, "", "", "unrequested 206 for http://127.0.0.1", false, false},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder and one server, so a file or ETag left by the previous row
        // would turn a fresh download into a resume.
        QFile::remove(target());
        QFile::remove(etagFile());
        // Clearing the log makes requests[0] below the first request of this row.
        server.clearLog();
        if (c.partial)
            leavePartial(*c.partial, c.storedEtag);
        // Each row installs its own /bundle.zip route, which replaces the one of the row before.
        c.serve(server, body);

        const DownloadRun run = download(target(), c.expected, server.url("/bundle.zip"));

        const auto requests = server.requests();
        // Fatal, because the checks below index into the list.
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests[0].header("Range"), c.firstRange);
        EXPECT_EQ(requests[0].header("If-Range"), c.firstIfRange);
        if (c.requests == 2) {
            EXPECT_FALSE(requests[1].hasHeader("Range")) << "the fresh attempt asks for the whole body";
        }
        if (c.error.isEmpty()) {
            ASSERT_TRUE(run.result.ok()) << run.result.errorMessage().toStdString();
            EXPECT_EQ(run.result.bytesWritten, kSize);
            // Compared inside EXPECT_TRUE so that a mismatch does not print two 200,000-byte
            // buffers.
            EXPECT_TRUE(dir.read("coach/bundle.zip") == body);
            ASSERT_FALSE(run.progress.isEmpty());
            EXPECT_EQ(run.progress.last().first, kSize);
        } else {
            ASSERT_FALSE(run.result.ok());
            EXPECT_TRUE(run.result.errorMessage().startsWith(c.error)) << run.result.errorMessage().toStdString();
            EXPECT_EQ(QFileInfo::exists(target()), c.fileKept);
        }
        // The server ignored the Range, so the 80,000 old bytes no longer count. Had they been
        // kept in the tally, the first report would be above kPartial.
        if (c.progressRestarts) {
            EXPECT_LT(run.progress.first().first, kPartial) << "progress counts from 0 again";
        }
        if (!c.fileKept) {
            EXPECT_FALSE(QFileInfo::exists(etagFile()));
        }
    }
}

// The side file must hold the ETag exactly as received, quotes included, since it is later sent
// back as If-Range.
TEST_F(ResumableDownloadTest, AFreshFileKeepsTheETagOfItsResponseOnlyWhenResuming)
{
    server.route("GET", "/bundle.zip", full(body, "\"abc\""));
    ASSERT_TRUE(download(target(), kSize, server.url("/bundle.zip")).result.ok());
    EXPECT_EQ(dir.read("coach/bundle.zip.etag"), "\"abc\"");

    // This run finds the complete file and the side file of the first one. With resume off it must
    // use neither, and must remove the stored ETag.
    ASSERT_TRUE(download(target(), kSize, server.url("/bundle.zip"), false).result.ok());
    EXPECT_FALSE(QFileInfo::exists(etagFile())) << "a download without resume keeps no side file";
    EXPECT_FALSE(server.requests().last().hasHeader("Range"));
}

// Starts the download directly instead of through the helper, because the connection has to be
// closed while the transfer is still running.
TEST_F(ResumableDownloadTest, AConnectionCutMidBodyResumesToTheRightDigest)
{
    const QByteArray strong = "\"bundle-7\"";
    HttpResponse cut = full(body, strong);
    cut.servesRanges = true;
    // The server sends 70,000 of the 200,000 bytes and then holds the connection open, which gives
    // the test a steady point at which to cut it.
    cut.stallAfterBytes = 70'000;
    server.route("GET", "/bundle.zip", cut);

    QObject context;
    std::optional<DownloadResult> first;
    qint64 received = 0;
    downloadToFile(target(), kSize, [&](qint64 r, qint64) { received = r; }, server.url("/bundle.zip"), true,
                   &context, [&](const DownloadResult &r) { first = r; });
    // Closing earlier could cut the connection before any body data had reached the client,
    // leaving no partial to resume.
    ASSERT_TRUE(waitUntil([&] { return received >= 70'000; }));
    server.closeAllConnections();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    ASSERT_FALSE(first->ok());
    // The size is read from disk instead of being assumed to be 70,000; the resume has to continue
    // from what was really written.
    const qint64 partial = QFileInfo(target()).size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, kSize);
    EXPECT_EQ(dir.read("coach/bundle.zip.etag"), strong) << "the partial keeps its validator";

    // The new route has no stall, so the resumed request can run to the end.
    HttpResponse whole = full(body, strong);
    whole.servesRanges = true;
    server.route("GET", "/bundle.zip", whole);
    const DownloadRun second = download(target(), kSize, server.url("/bundle.zip"));
    ASSERT_TRUE(second.result.ok()) << second.result.errorMessage().toStdString();
    EXPECT_EQ(server.requests().last().header("Range"), "bytes=" + QByteArray::number(partial) + "-");
    EXPECT_EQ(server.requests().last().header("If-Range"), strong);
    // The count starts from the partial's size, so the first report already exceeds it. Counting
    // only the new bytes could start lower.
    EXPECT_GT(second.progress.first().first, partial) << "progress includes the resumed offset";
    // The digest covers both halves and the joint between them; a gap or an overlap there would
    // change it.
    EXPECT_EQ(sha256FileHex(target()), Sha256::hex(body));
}

// Neither the manifest nor the server gives a size, and the body does not end: it is cut off at
// the cap before the file passes it, as a download error, and the partial goes (no resume can
// finish it).
TEST_F(ResumableDownloadTest, ABodyOfUnknownSizeStopsAtTheCap)
{
    // This is 307,200 bytes, the number spelled out in the expected error message below.
    constexpr qint64 kCap = 300 * 1024;
    constexpr qint64 kServerGivesUp = 16 * 1024 * 1024; // only so a broken download ends
    HttpResponse chunked = HttpResponse::endless(kServerGivesUp);
    HttpResponse untilClose = chunked;
    untilClose.framing = HttpResponse::Framing::UntilClose;
    untilClose.header("ETag", "\"endless\""); // kept beside the partial while it grows
    // The response is held by reference, so both response objects have to outlive this array.
    struct Case {
        const char *name;
        const HttpResponse &response;
        bool resume;
    } cases[] = {{"chunked", chunked, false}, {"until the connection closes", untilClose, true}};

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/bundle.zip", c.response);
        // No expected size is set, which leaves the cap as the limit that applies.
        ResumableDownload::Options options;
        options.target = target();
        options.url = server.url("/bundle.zip");
        options.resumePartial = c.resume;
        options.maxUnsizedBytes = kCap;
        auto *job = new ResumableDownload(options);
        QObject context;
        qint64 received = 0;
        qint64 largestFile = 0;
        std::optional<DownloadResult> result;
        // Connected before start() so that no early signal is missed.
        QObject::connect(job, &ResumableDownload::progress, &context, [&](qint64 r, qint64 total) {
            EXPECT_EQ(total, 0) << "no total is made up";
            received = r;
            // The file is measured at every progress report, because it is deleted at the end and
            // an overshoot could not be seen afterwards.
            largestFile = std::max(largestFile, QFileInfo(target()).size());
        });
        QObject::connect(job, &ResumableDownload::finished, &context,
                         [&](const DownloadResult &r) { result = r; });
        job->start();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

        EXPECT_LE(received, kCap);
        // Stopping within one chunk below the cap shows that the cap ended the transfer and not
        // some earlier failure.
        EXPECT_GT(received, kCap - kDownloadChunkBytes) << "it ran up to the cap";
        EXPECT_LE(largestFile, kCap);
        EXPECT_FALSE(result->ok()) << "accepted " << QFileInfo(target()).size() << " bytes";
        // Rethrowing a null exception_ptr is undefined behaviour, hence the check.
        if (result->error) {
            EXPECT_THROW(std::rethrow_exception(result->error), DownloadHttpException);
        }
        EXPECT_EQ(result->errorMessage().toStdString(),
                  "server sent more than 307200 bytes for " + options.url.toString().toStdString());
        EXPECT_FALSE(QFileInfo::exists(target())) << QFileInfo(target()).size() << " bytes left behind";
        EXPECT_FALSE(QFileInfo::exists(etagFile()));
    }
}

TEST_F(ResumableDownloadTest, ARefusedUrlIsNeverAsked)
{
    for (const char *url : {"http://example.com/bundle.zip", "ftp://127.0.0.1/bundle.zip", "file:///etc/passwd"}) {
        const DownloadRun run = download(target(), kSize, QUrl(QString::fromLatin1(url)));
        ASSERT_FALSE(run.result.ok()) << url;
        EXPECT_TRUE(run.result.errorMessage().startsWith("download URL must be https")) << url;
    }
    EXPECT_TRUE(isAllowedDownloadUrl(QUrl("https://cdn.example/c.zip")));
    EXPECT_TRUE(isAllowedDownloadUrl(QUrl("http://127.0.0.1:8080/c.zip")));
    EXPECT_TRUE(isAllowedDownloadUrl(QUrl("http://localhost/c.zip")));
    // A private network address is not loopback, so plain http is refused there too.
    EXPECT_FALSE(isAllowedDownloadUrl(QUrl("http://10.0.0.1/c.zip")));
}

// Every row asks about a partial of 10 bytes and an expected total of 30. The right answer is
// "bytes 10-29/30" with a length of 20, as the end position is inclusive (29 - 10 + 1). Most
// failing rows keep their other values consistent, such as length 19 for 11-29, so that one check
// alone can be the cause.
TEST(RangeProblem, NamesTheFirstFailingCheck)
{
    const std::optional<QString> etag("\"e\"");
    struct Case {
        std::optional<QString> contentRange;
        std::optional<qint64> contentLength;
        std::optional<QString> responseEtag;
        // A response ETag with none stored counts as a mismatch, while none on either side passes.
        std::optional<QString> storedEtag;
        // No value means that the range may be appended.
        std::optional<QString> problem;
    } cases[] = {
        {std::nullopt, 20, etag, etag, "missing or malformed Content-Range"},
        {"bytes 10-", 20, etag, etag, "missing or malformed Content-Range"},
        {"bytes 11-29/30", 19, etag, etag, "Content-Range starts at 11, expected 10"},
        {"bytes 10-29/*", 20, etag, etag, "Content-Range has no total"},
        {"bytes 10-19/30", 10, etag, etag, "Content-Range does not run to the end of the object"},
        {"bytes 10-39/40", 30, etag, etag, "Content-Range total 40 != expected 30"},
        {"bytes 10-29/30", 5, etag, etag, "Content-Length disagrees with Content-Range"},
        {"bytes 10-29/30", 20, "\"other\"", etag, "ETag does not match the partial"},
        {"bytes 10-29/30", 20, etag, std::nullopt, "ETag does not match the partial"},
        {"bytes 10-29/30", 20, etag, etag, std::nullopt},
        {"bytes 10-29/30", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResumableDownload::rangeProblem(10, 30, c.contentRange, c.contentLength, c.responseEtag, c.storedEtag),
                  c.problem)
            << c.contentRange.value_or("none").toStdString();
}

// None of the folders in this path exist yet, so the query has to climb to one that does; asking
// about the missing path itself would give no usable answer.
TEST(FreeSpace, AsksTheNearestExistingFolder)
{
    TempDir dir;
    EXPECT_TRUE(hasEnoughFreeSpace(dir.filePath("not/yet/there/bundle.zip"), 1));
    // This is 2^60 bytes, far more than a test machine's disk has free.
    EXPECT_FALSE(hasEnoughFreeSpace(dir.filePath("not/yet/there/bundle.zip"), qint64(1) << 60));
}

// Time rules on the manual clock.
class DownloadTimingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The order of these members matters: the override and the server both refer to the clock, so
    // it is built before them and destroyed after them.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    TempDir dir;
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
};

// Time moves only when the test advances the clock, so the 60-second limit is checked to the
// millisecond without real waiting.
TEST_F(DownloadTimingTest, ABodyWithoutDataForSixtySecondsStalls)
{
    HttpResponse stalled = full(bodyOf(kSize));
    stalled.stallAfterBytes = 1000;
    server.route("GET", "/bundle.zip", stalled);

    QObject context;
    std::optional<DownloadResult> result;
    qint64 received = 0;
    downloadToFile(dir.filePath("bundle.zip"), kSize, [&](qint64 r, qint64) { received = r; },
                   server.url("/bundle.zip"), true, &context, [&](const DownloadResult &r) { result = r; });
    // The clock may move only after the last data has arrived; otherwise the silent period would
    // not start from a known moment.
    ASSERT_TRUE(waitUntil([&] { return received >= 1000; }));
    // At 59,999 ms the download must still be alive; the next single millisecond completes the
    // 60,000.
    advanceSettling(clock, 59'999ms);
    EXPECT_FALSE(result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // Rethrown to check both type and text; the catch-all reports any other error with its
    // message.
    try {
        std::rethrow_exception(result->error);
    } catch (const DownloadTimeoutException &e) {
        EXPECT_EQ(e.message(), "download stalled: no data for 60000 ms");
    } catch (...) {
        FAIL() << "not a download time-out: " << result->errorMessage().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("bundle.zip"))) << "a stalled partial stays for a resume";
}

// This limit covers the wait for headers and is shorter than the one for a silent body.
TEST_F(DownloadTimingTest, NoHeadersWithinThirtySecondsIsATimeOut)
{
    server.route("GET", "/bundle.zip", HttpResponse::stall());
    QObject context;
    std::optional<DownloadResult> result;
    downloadToFile(dir.filePath("bundle.zip"), kSize, {}, server.url("/bundle.zip"), true, &context,
                   [&](const DownloadResult &r) { result = r; });
    // The request must have reached the server before time moves, so that the 30 seconds are spent
    // waiting for headers.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/bundle.zip") == 1; }));
    advanceSettling(clock, 29'999ms);
    EXPECT_FALSE(result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_THROW(std::rethrow_exception(result->error), DownloadTimeoutException);
}

} // namespace
