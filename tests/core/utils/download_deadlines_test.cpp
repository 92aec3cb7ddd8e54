/*
 * Downloads bodies from a loopback server into a real file and checks how writeBodyWithDeadlines
 * and discardBody end: by success, deadline, stall, stream error, failed write or a destroyed
 * context. A test sets up a route, gets a reply, starts the helper, and then waits for the
 * fixture's result and chunks to be filled in by the callbacks. Network traffic runs in real time
 * while timers run on the manual clock, so tests wait for the expected data before they advance
 * the clock. The last two tests cover parsing of Content-Range and recognition of weak ETags.
 */
#include "core/utils/download_deadlines.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <numeric>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Since 7 and 26 share no factor, the bytes run through all 26 letters before repeating: a, h, o,
// v, c and so on. Each byte depends only on its index, so patternBody(40) equals the first 40
// bytes of patternBody(100), which the partial-file checks rely on.
QByteArray patternBody(qint64 size)
{
    QByteArray body(size, Qt::Uninitialized);
    // Must fill every index, because the array starts out uninitialized.
    for (qint64 i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7) % 26);
    return body;
}

// A real download over loopback into a real file, with every timer on the manual clock.
class BodyWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        file.setFileName(dir.filePath("body.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The fixture owns the reply and the caller gets a bare pointer. It stays valid until the
    // fixture is destroyed, so a test can still read the reply's error after a cancel.
    QNetworkReply *get(const QByteArray &path)
    {
        replies.emplace_back(nam.get(QNetworkRequest(server.url(QString::fromLatin1(path)))));
        return replies.back().get();
    }

    // Each chunk size goes to `chunks` and the final outcome to `result`. Neither is cleared here,
    // so a test that starts more than one download must reset them itself.
    void start(QNetworkReply *reply, std::chrono::microseconds remaining)
    {
        writeBodyWithDeadlines(
            reply, [this](qint64 n) { chunks.append(n); }, file, remaining, context.get(),
            [this](const BodyWriteResult &r) { result = r; });
    }

    // Returns at once if `result` is still set from an earlier download, which is why the looping
    // tests reset it before each start.
    bool settle() { return waitUntil([&] { return result.has_value(); }); }

    // Advances the clock by `step`, then waits until the download has taken `count` chunks.
    bool advanceUntilChunks(std::chrono::milliseconds step, qsizetype count)
    {
        // The clock moves first and only once; the wait then gives the event loop time to carry
        // the bytes over the socket. `count` is the total since `chunks` was last cleared, not the
        // number expected from this step.
        clock.advance(step);
        return waitUntil([&] { return chunks.size() >= count; });
    }

    QByteArray written()
    {
        // QFile buffers writes, and the read below goes through the path rather than this object,
        // so unflushed bytes would be missing from it.
        file.flush();
        return dir.read("body.bin");
    }

    template <class E>
    std::optional<E> errorAs() const
    {
        // No result yet and a successful result both give nullopt, as does an error of another
        // type further down. Callers therefore check settle() first, so that nullopt points to the
        // wrong kind of error.
        if (!result || !result->error)
            return std::nullopt;
        try {
            // Rethrowing is the only standard way to look inside an exception_ptr. The match is
            // returned as a copy, so it does not depend on the stored exception.
            std::rethrow_exception(result->error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // Members are destroyed from the bottom up, so the clock must stay first: the override and the
    // server both refer to it. In the same way the context goes before the file and the replies
    // that a running download uses.
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    QNetworkAccessManager nam;
    // Declared after `nam`, which is the Qt parent of the replies it creates. The replies are
    // deleted first and detach themselves, so the manager does not delete them a second time.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    TempDir dir;
    QFile file;
    // Held by pointer so that a test can destroy it in the middle of a download.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::optional<BodyWriteResult> result;
    QList<qint64> chunks;
};

} // namespace

TEST_F(BodyWriteTest, StreamsTheWholeBodyInBoundedChunks)
{
    // 307,217 bytes. The number is odd, so no even chunk size divides it and the end of the body
    // has to come as a shorter chunk.
    const QByteArray body = patternBody(300 * 1024 + 17);
    HttpResponse response;
    response.body = body;
    server.route("GET", "/bundle.zip", response);
    start(get("/bundle.zip"), 10min);
    ASSERT_TRUE(settle());

    ASSERT_TRUE(result->ok()) << result->errorMessage().toStdString();
    EXPECT_EQ(result->bytesWritten, body.size());
    EXPECT_EQ(written(), body);
    qint64 sum = 0;
    for (qint64 n : chunks) {
        EXPECT_LE(n, kDownloadChunkBytes);
        sum += n;
    }
    EXPECT_EQ(sum, body.size());
    EXPECT_EQ(clock.pendingTimers(), 0); // both deadlines stopped
}

TEST_F(BodyWriteTest, NothingStaysUnreadInTheResponseBetweenTurns)
{
    // The response comes with a backlog (it was read without a limit while the caller looked at
    // its headers) from a server that keeps sending. Whatever the response holds is written in the
    // turn it arrives in, so memory cannot pile up in it however far the peer runs ahead.
    constexpr qint64 kSize = 32 * 1024 * 1024;
    constexpr qint64 kBacklog = 4 * 1024 * 1024;
    HttpResponse response;
    // Computes any slice from its offset, with the same formula as patternBody. The 32 MiB body
    // never has to be held whole on the server side, and the test can ask for the expected tail
    // again at the end.
    response.bodySource = [](qint64 offset, qint64 n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            bytes[i] = char('a' + (offset + i) * 7 % 26);
        return bytes;
    };
    response.bodyLength = kSize;
    response.writeSize = 256 * 1024;
    server.route("GET", "/big.zip", response);
    QNetworkReply *reply = get("/big.zip");
    // Builds the backlog: nothing reads the reply yet, so at least 4 MiB pile up in it before the
    // helper starts.
    ASSERT_TRUE(waitUntil([&] { return reply->bytesAvailable() >= kBacklog; }));

    start(reply, 10min);
    qint64 mostLeft = reply->bytesAvailable(); // after the first turn, which took the backlog
    // Qt calls slots in the order they were connected. This one is connected after start(), so it
    // measures what the helper has left behind; connected earlier, it would count data the helper
    // had not yet had a chance to read.
    QObject::connect(reply, &QNetworkReply::readyRead, context.get(),
                     [&] { mostLeft = std::max(mostLeft, reply->bytesAvailable()); }); // runs after the helper
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60s));

    ASSERT_TRUE(result->ok()) << result->errorMessage().toStdString();
    EXPECT_EQ(result->bytesWritten, kSize);
    EXPECT_EQ(mostLeft, 0);
    const QByteArray body = written();
    ASSERT_EQ(body.size(), kSize);
    // The size is already checked, so one full period of the pattern at the end is enough to show
    // a shift that is not a multiple of 26 bytes.
    EXPECT_EQ(body.right(26), response.bodySource(kSize - 26, 26));
}

TEST_F(BodyWriteTest, AResumedRangeAppendsTheRest)
{
    // The server makes the body on demand and answers the Range with 206.
    const QByteArray body = patternBody(150 * 1024);
    HttpResponse response;
    response.bodySource = [body](qint64 offset, qint64 n) { return body.mid(offset, n); };
    response.bodyLength = body.size();
    response.servesRanges = true;
    server.route("GET", "/resume.zip", response);
    // Plays the part of an earlier, interrupted attempt. The helper continues at the file's
    // current position, so this length and the start of the Range below must agree, or the file
    // would get a gap or a repeat.
    file.write(body.left(1000));

    QNetworkRequest request(server.url("/resume.zip"));
    request.setRawHeader("Range", "bytes=1000-");
    replies.emplace_back(nam.get(request));
    QNetworkReply *reply = replies.back().get();
    start(reply, 1min);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(result->ok()) << result->errorMessage().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    // The end of a range is inclusive: for 153,600 bytes the header reads 1000-153599/153600.
    EXPECT_EQ(ContentRange::parse(QString::fromLatin1(reply->rawHeader("Content-Range"))),
              (ContentRange{1000, body.size() - 1, body.size()}));
    // Counts this response only, 152,600 bytes, not the 1000 already in the file.
    EXPECT_EQ(result->bytesWritten, body.size() - 1000);
    EXPECT_EQ(written(), body);
}

TEST_F(BodyWriteTest, EmptyBodySucceedsWithZero)
{
    server.route("GET", "/empty", HttpResponse::text(200, ""));
    start(get("/empty"), 1min);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(result->ok());
    EXPECT_EQ(result->bytesWritten, 0);
}

TEST_F(BodyWriteTest, APassedDeadlineFailsAtOnceAndReadsNothing)
{
    // Zero already counts as passed, just like a negative time.
    for (auto remaining : {std::chrono::microseconds(0), std::chrono::microseconds(-5)}) {
        server.route("GET", "/late", HttpResponse::text(200, "data"));
        result.reset();
        QNetworkReply *reply = get("/late");
        start(reply, remaining);
        ASSERT_TRUE(settle());
        const auto timeout = errorAs<DownloadTimeoutException>();
        ASSERT_TRUE(timeout);
        EXPECT_EQ(timeout->message(), "download deadline already passed");
        // The duration is handed back as given, even when it is negative.
        EXPECT_EQ(timeout->duration(), remaining);
        EXPECT_TRUE(reply->isFinished());
        EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
        EXPECT_TRUE(chunks.isEmpty());
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(BodyWriteTest, TheOverallDeadlineNamesItsWholeSeconds)
{
    // Ten bytes every 30 s keep the stall limit away; the 90.7 s deadline ends it.
    HttpResponse response;
    response.body = patternBody(100);
    response.writeSize = 10;
    response.writeInterval = 30s;
    server.route("GET", "/slow", response);
    QNetworkReply *reply = get("/slow");
    start(reply, 90700ms);
    ASSERT_TRUE(waitUntil([&] { return chunks.size() == 1; }));
    // The first ten bytes come without any clock movement. Three steps of 30 s bring chunks two to
    // four, so 90 s are used up and 700 ms remain.
    for (qsizetype n = 2; n <= 4; ++n)
        ASSERT_TRUE(advanceUntilChunks(30s, n));
    drainEvents();
    // 90.699 s in all, one millisecond short of the deadline. The events are drained afterwards so
    // that a result that came too early would show up.
    clock.advance(699ms);
    drainEvents();
    EXPECT_FALSE(result.has_value());

    clock.advance(1ms);
    ASSERT_TRUE(settle());
    const auto timeout = errorAs<DownloadTimeoutException>();
    ASSERT_TRUE(timeout);
    // The text cuts 90.7 s down to whole seconds, while duration() below keeps the exact value.
    EXPECT_EQ(timeout->message(), "download did not finish within 90 s");
    EXPECT_EQ(timeout->duration(), 90700ms);
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(written(), patternBody(40)); // what arrived stays for a resume
}

TEST_F(BodyWriteTest, SixtySecondsWithoutDataIsAStall)
{
    // Headers and then nothing; and a body that stops half-way.
    for (qint64 sentBeforeStall : {qint64(0), qint64(1000)}) {
        SCOPED_TRACE(sentBeforeStall);
        HttpResponse response;
        response.body = patternBody(5000);
        response.stallAfterBytes = sentBeforeStall;
        const QByteArray path = "/stall" + QByteArray::number(sentBeforeStall);
        server.route("GET", path, response);
        result.reset();
        // The wait below adds up all of `chunks`, so sizes left from the first round would spoil
        // the sum.
        chunks.clear();
        QNetworkReply *reply = get(path);
        // One hour keeps the overall deadline out of reach, so only the stall limit can end the
        // download.
        start(reply, 1h);
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 1; }));
        // With nothing sent there is no chunk to wait for, and the request count is the only sign
        // that the server has been reached.
        if (sentBeforeStall > 0) {
            ASSERT_TRUE(waitUntil([&] {
                return std::accumulate(chunks.begin(), chunks.end(), qint64(0)) == sentBeforeStall;
            }));
        }
        // The stall time is counted from the last data, so whatever is still queued has to be
        // handled before the clock moves. After that, 59,999 ms must not trip the limit and one
        // more millisecond must.
        drainEvents();
        clock.advance(59999ms);
        drainEvents();
        EXPECT_FALSE(result.has_value());

        clock.advance(1ms);
        ASSERT_TRUE(settle());
        const auto timeout = errorAs<DownloadTimeoutException>();
        ASSERT_TRUE(timeout);
        EXPECT_EQ(timeout->message(), "download stalled: no data for 60000 ms");
        EXPECT_EQ(timeout->duration(), 60s);
        EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    }
    // Both rounds write to the same file. The first adds nothing, so the 1000 bytes of the second
    // are its whole content.
    EXPECT_EQ(written(), patternBody(1000));
}

TEST_F(BodyWriteTest, ChunksEveryFiftyNineSecondsNeverStall)
{
    HttpResponse response;
    response.body = patternBody(50);
    response.writeSize = 10;
    response.writeInterval = 59s;
    server.route("GET", "/trickle", response);
    start(get("/trickle"), 1h);
    ASSERT_TRUE(waitUntil([&] { return chunks.size() == 1; }));
    // Four steps of 59 s make 236 s, far more than the 60 s limit, so this passes only if each
    // chunk starts the stall time afresh.
    for (qsizetype n = 2; n <= 5; ++n)
        ASSERT_TRUE(advanceUntilChunks(59s, n));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(result->ok()) << result->errorMessage().toStdString();
    EXPECT_EQ(result->bytesWritten, 50);
}

TEST_F(BodyWriteTest, ABodyLongerThanItsContentLengthIsRefused)
{
    // Chunked framing ignores the Content-Length the server also sends, so the body runs past it.
    HttpResponse response;
    response.body = patternBody(200 * 1024);
    response.framing = HttpResponse::Framing::Chunked;
    response.header("Content-Length", "1000");
    server.route("GET", "/liar", response);
    QNetworkReply *reply = get("/liar");
    start(reply, 1min);
    ASSERT_TRUE(settle());

    ASSERT_FALSE(result->ok());
    const auto stream = errorAs<DownloadStreamException>();
    ASSERT_TRUE(stream) << result->errorMessage().toStdString();
    // The reason travels in the exception. The reply itself reports only the cancel, as the last
    // check of this test shows.
    EXPECT_EQ(stream->error(), QNetworkReply::ProtocolFailure);
    EXPECT_EQ(stream->message(), "response body is longer than its Content-Length of 1000 bytes");
    // An upper bound rather than an exact size: how much of the first 1000 bytes is written before
    // the refusal is left open.
    EXPECT_LE(written().size(), 1000); // nothing past the announced length reached the file
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
}

TEST_F(BodyWriteTest, ATruncatedBodyKeepsWhatArrivedAndFails)
{
    HttpResponse response;
    response.body = patternBody(50);
    // Announces 100 bytes, sends 50 and closes the connection, so the body ends early without a
    // stall or a deadline.
    response.declaredLength = 100;
    response.closeAfterBody = true;
    server.route("GET", "/cut", response);
    start(get("/cut"), 1min);
    ASSERT_TRUE(settle());
    const auto stream = errorAs<DownloadStreamException>();
    ASSERT_TRUE(stream) << result->errorMessage().toStdString();
    // Only the presence of an error is required; which code Qt picks for the broken connection is
    // not pinned down.
    EXPECT_NE(stream->error(), QNetworkReply::NoError);
    EXPECT_EQ(written(), patternBody(50));
}

TEST_F(BodyWriteTest, AThrowingProgressCallbackEndsTheDownloadWithItsError)
{
    server.route("GET", "/big", HttpResponse::text(200, patternBody(10000)));
    QNetworkReply *reply = get("/big");
    // Calls the helper directly because the progress callback in start() does not throw.
    writeBodyWithDeadlines(
        reply, [](qint64) { throw std::runtime_error("progress sink gone"); }, file, 1min, context.get(),
        [this](const BodyWriteResult &r) { result = r; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result->errorMessage(), "progress sink gone");
    // An empty file shows that progress is reported before the chunk is written, so a throwing
    // callback keeps its chunk out of the file.
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(BodyWriteTest, AFailedWriteEndsTheDownload)
{
    file.close();
    // Reopened for reading only to make the write fail. On POSIX systems, writing to a descriptor
    // that is not open for writing gives EBADF.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    server.route("GET", "/data", HttpResponse::text(200, "payload"));
    start(get("/data"), 1min);
    ASSERT_TRUE(settle());
    const auto write = errorAs<DownloadWriteException>();
    ASSERT_TRUE(write) << result->errorMessage().toStdString();
    EXPECT_EQ(write->osErrorCode(), EBADF) << "the system's own error comes with it";
}

TEST_F(BodyWriteTest, NoCallbackOnceTheContextIsGone)
{
    HttpResponse response;
    response.body = patternBody(100);
    response.stallAfterBytes = 10;
    server.route("GET", "/hold", response);
    start(get("/hold"), 1min);
    ASSERT_TRUE(waitUntil([&] { return chunks.size() == 1; }));
    context.reset();
    // Two minutes pass both the 60 s stall limit and the 1 min deadline, so a timer that had
    // outlived the context would fire here.
    clock.advance(2min);
    drainEvents();
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// ---------------------------------------------------------------------------------------------

class DiscardBodyTest : public BodyWriteTest {};

TEST_F(DiscardBodyTest, WithoutADrainTheBodyIsCancelledAtOnce)
{
    server.route("GET", "/unwanted", HttpResponse::stall());
    QNetworkReply *reply = get("/unwanted");
    bool done = false;
    discardBody(reply, 0ms, context.get(), [&] { done = true; });
    // Checked without waiting: the cancel happens inside the call. Only the callback is allowed to
    // come later, hence the wait below.
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(waitUntil([&] { return done; }));
}

TEST_F(DiscardBodyTest, DrainsABodyThatEndsInTime)
{
    server.route("GET", "/error-page", HttpResponse::text(503, patternBody(400 * 1024)));
    QNetworkReply *reply = get("/error-page");
    bool done = false;
    discardBody(reply, 5s, context.get(), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(reply->isFinished());
    // Asks only that it was not cancelled; the 503 status sets an error of its own on the reply.
    EXPECT_NE(reply->error(), QNetworkReply::OperationCanceledError); // read to its end, not cut
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(DiscardBodyTest, CancelsABodyThatOutlivesTheDrain)
{
    HttpResponse response;
    response.body = patternBody(1000);
    response.stallAfterBytes = 100;
    server.route("GET", "/endless", response);
    QNetworkReply *reply = get("/endless");
    bool done = false;
    discardBody(reply, 5s, context.get(), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/endless") == 1; }));
    drainEvents();
    // One millisecond short of the 5 s drain, so the body must still be left running.
    clock.advance(4999ms);
    drainEvents();
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
}

// ---------------------------------------------------------------------------------------------

TEST(ContentRange, ParsesTheHeader)
{
    struct Case {
        // Optional so that an absent header and an empty one are separate cases; both parse to
        // nothing.
        std::optional<QString> header;
        std::optional<ContentRange> expected;
    };
    // The last byte must lie below the total, so 199 fits 200 but not 199, and the start may not
    // come after the end. A total of * means unknown and is accepted, but a * in place of the
    // range is not. Extra spaces are tolerated, while the unit must be lower case.
    const Case cases[] = {
        {"bytes 100-199/200", ContentRange{100, 199, 200}},
        {"bytes 100-199/*", ContentRange{100, 199, std::nullopt}},
        {"  bytes   0-0/1 ", ContentRange{0, 0, 1}},
        {"bytes 100-199/199", std::nullopt},
        {"bytes 200-100/500", std::nullopt},
        {"Bytes 0-1/2", std::nullopt},
        {"bytes 0-1", std::nullopt},
        {"bytes */200", std::nullopt},
        {"bytes -1-5/10", std::nullopt},
        {"bytes 0-99999999999999999999/*", std::nullopt}, // too large for 64 bits: absent
        {"bytes 0-1/99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContentRange::parse(c.header), c.expected) << c.header.value_or("<absent>").toStdString();
}

TEST(ContentRange, TellsWeakEtags)
{
    // Leading blanks and tabs are skipped, but the W must be a capital.
    const std::pair<QString, bool> cases[] = {
        {R"(W/"abc")", true}, {R"(   W/"abc")", true}, {"\tW/\"abc\"", true},
        {R"("abc")", false},  {R"(w/"abc")", false},   {"", false},
    };
    for (const auto &[etag, weak] : cases)
        EXPECT_EQ(isWeakEtag(etag), weak) << etag.toStdString();
}
