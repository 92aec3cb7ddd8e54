/*
 * Runs the downloader against an HTTP server on the loopback address and checks what it requests,
 * reports and leaves on disk. The fixture's artifact describes a generated 300,000-byte body; a
 * test seeds the update folder, sets the server's answer and starts a download, whose callbacks
 * fill a BinaryRun for the assertions. A manual clock drives the timeouts, so limits of 30 and 60
 * seconds are reached without waiting that long. Two tests at the end check the artifact's file
 * name and the file verification without a server.
 */
#include "core/services/app_update/artifact_file.h"
#include "core/services/app_update/binary_downloader.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::app_update;
using namespace kestrevan::test;

namespace {

constexpr qint64 kArtifactSize = 300'000;
constexpr qint64 kArtifactPartial = 500;
const AppVersion kArtifactVersion{1, 5, 0};

// The pattern repeats every 253 bytes, since 17 and 253 share no factor. Offset 500 lies 247 bytes
// into a period and 65,536 lies 9 into one, so a body restarted from byte 0 but appended there
// breaks the pattern and the digest.
QByteArray artifactBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 17 % 253);
    return bytes;
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Filled by the callbacks of one download. An empty result means the final callback has not run;
// `progress` holds (received, expected) pairs, and `verifying` can exceed 1 when a kept file is
// checked and then replaced.
struct BinaryRun {
    std::optional<DownloadResult> result;
    QList<QPair<qint64, qint64>> progress;
    int verifying = 0;
};

class BinaryDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must listen before it is asked for the URL. Digest and size come from the
        // same bytes serve() sends, so an untouched artifact describes a correct download.
        ASSERT_TRUE(server.listen());
        artifact = {server.url("/releases/Kestrevan-1.5.0.zip"), sha256Of(body), kArtifactSize};
    }

    QString folder() const { return dir.filePath("update"); }
    // Worked out anew from `artifact` on each call. The name contains the first 12 digits of the
    // digest, so a test that changes artifact.sha256 also moves the final, partial and validator
    // paths.
    QString finalPath() const
    {
        return QDir(folder()).filePath(artifactFileName(kArtifactVersion, artifact));
    }
    QString partialPath() const { return finalPath() + ".part"; }
    QString validatorPath() const { return finalPath() + ".part.etag"; }

    // Creates the folder when needed, so files can be left before the first download. A failed
    // ASSERT here ends only this helper, not the calling test.
    void leave(const QString &path, const QByteArray &content) const
    {
        QDir().mkpath(folder());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // On disk the ETag is followed by a newline. The resume rows expect If-Range without it, so
    // the downloader has to strip it when reading the file back.
    void leavePartial(qint64 length, const std::optional<QByteArray> &validator)
    {
        leave(partialPath(), body.left(length));
        if (validator)
            leave(validatorPath(), *validator + "\n");
    }
    // Writes of 16 KiB split the 300,000 bytes into 19 pieces. An empty `etag` adds no ETag
    // header, and `ranges` set to false makes a Range request get the whole body with a 200.
    void serve(const QByteArray &etag, bool ranges = true)
    {
        HttpResponse response;
        response.body = body;
        response.writeSize = 16 * 1024;
        response.servesRanges = ranges;
        if (!etag.isEmpty())
            response.header("ETag", etag);
        server.route("GET", "/releases/Kestrevan-1.5.0.zip", response);
    }

    // Starts a download that reports into `run`; `context` bounds it.
    void start(BinaryRun &run, QObject *context)
    {
        // The callbacks keep a reference to `run`, so it must live for as long as `context` can
        // still deliver to it.
        downloader.download(
            artifact, folder(),
            [&run](qint64 received, qint64 expected) {
                run.progress.append({received, expected});
            },
            [&run] { ++run.verifying; }, kArtifactVersion, context,
            [&run](const DownloadResult &result) { run.result = result; });
    }
    BinaryRun download()
    {
        QObject context;
        BinaryRun run;
        start(run, &context);
        // EXPECT, because gtest's ASSERT macros only work in void functions. After a timeout the
        // result stays empty, which expectFinalFile() and expectFailure() both report.
        EXPECT_TRUE(waitUntil([&] { return run.result.has_value(); }));
        return run;
    }
    void expectFinalFile(const BinaryRun &run) const
    {
        ASSERT_TRUE(run.result && run.result->ok())
            << (run.result ? run.result->detail.toStdString() : "none");
        EXPECT_EQ(*run.result->file, finalPath());
        QFile file(finalPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 300,000-byte arrays.
        EXPECT_TRUE(file.readAll() == body);
        EXPECT_FALSE(QFile::exists(partialPath()));
        EXPECT_FALSE(QFile::exists(validatorPath()));
    }
    void expectFailure(const BinaryRun &run, DownloadFailure failure, const QString &detail) const
    {
        ASSERT_TRUE(run.result.has_value());
        EXPECT_FALSE(run.result->ok());
        EXPECT_EQ(run.result->failure, failure) << run.result->detail.toStdString();
        EXPECT_EQ(run.result->detail, detail);
    }

    // Order matters: the clock exists before the override and the server that use it, and the
    // downloader, declared last, is destroyed first. The downloader is handed no clock, so the
    // override is what lets tests move its timeouts.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    TempDir dir;
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    const QByteArray body = artifactBytes(kArtifactSize);
    AppPlatformArtifact artifact;
    BinaryDownloader downloader;
};

TEST_F(BinaryDownloaderTest, AFreshDownloadIsVerifiedAndRenamed)
{
    serve("\"v1\"");
    const BinaryRun run = download();
    expectFinalFile(run);
    EXPECT_EQ(run.verifying, 1);
    ASSERT_FALSE(run.progress.isEmpty());
    EXPECT_EQ(run.progress.last(), qMakePair(kArtifactSize, kArtifactSize));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.requests().first().hasHeader("Range"));
    // With a content coding, neither the received count nor a resume offset would refer to the
    // bytes of the zip itself.
    EXPECT_EQ(server.requests().first().header("Accept-Encoding"), "identity");
}

TEST_F(BinaryDownloaderTest, AVerifiedFileIsNeverFetchedAgain)
{
    serve("\"v1\"");
    leave(finalPath(), body);
    const BinaryRun kept = download();
    expectFinalFile(kept);
    EXPECT_EQ(kept.verifying, 1);
    EXPECT_EQ(server.requestCount(), 0);

    // A complete partial is finished without a request too.
    QFile::remove(finalPath());
    leavePartial(kArtifactSize, QByteArray("\"v1\""));
    const BinaryRun completed = download();
    expectFinalFile(completed);
    EXPECT_EQ(server.requestCount(), 0);

    // A final file that no longer matches is replaced.
    leave(finalPath(), body.left(kArtifactSize - 1) + "x");
    const BinaryRun replaced = download();
    expectFinalFile(replaced);
    // The damaged file has the right length and only its last byte differs, so the digest must
    // catch it: one verification for the old file, one for its replacement.
    EXPECT_EQ(replaced.verifying, 2);
    EXPECT_EQ(server.requestCount(), 1);
}

// Each row: what an earlier attempt left, how the server answers, what is asked and what remains.
TEST_F(BinaryDownloaderTest, ResumesOnlyWhereTheAnswerAllows)
{
    const QByteArray strong = "\"v1\"";
    const QByteArray weak = "W/\"v1\"";
    const QByteArray path = "/releases/Kestrevan-1.5.0.zip";
    // An empty `range` or `ifRange` means the header must be absent. `partialKept` covers the
    // partial and its validator together, as they are kept or deleted as a pair.
    struct Case {
        const char *name;
        qint64 partial;
        std::optional<QByteArray> validator;
        std::function<void()> answer;
        QByteArray range;
        QByteArray ifRange;
        // Empty: the download succeeds; else the network failure's detail.
        QString failure;
        bool partialKept = false;
        // Rows that set 501 want the first report to count the 500 bytes already on disk plus at
        // least one new byte.
        qint64 firstProgressAtLeast = 0;
    } cases[] = {
        {"a strong validator: Range and If-Range, the 206 appends",
         kArtifactPartial,
         strong,
         [&] { serve(strong); },
         "bytes=500-",
         strong,
         {},
         false,
         kArtifactPartial + 1},
        {"a weak validator is not sent",
         kArtifactPartial,
         weak,
         [&] { serve(weak); },
         "bytes=500-",
         {},
         {},
         false,
         kArtifactPartial + 1},
        {"no validator: Range alone",
         kArtifactPartial,
         std::nullopt,
         [&] { serve({}); },
         "bytes=500-",
         {},
         {}},
        {"a 200 to the Range restarts from byte 0",
         kArtifactPartial,
         strong,
         [&] { serve(strong, false); },
         "bytes=500-",
         strong,
         {}},
        {"a 206 from byte 0", kArtifactPartial, strong,
         [&] {
             // The 100 bytes agree with their Content-Range, but that range starts at 0 while the
             // partial ends at 500. The answer is refused and the partial deleted.
             HttpResponse wrong = HttpResponse::text(206, body.left(100));
             wrong.header("Content-Range", "bytes 0-99/300000").header("ETag", strong);
             server.route("GET", path, wrong);
         },
         "bytes=500-", strong, "content-range does not match the resume offset"},
        {"a 206 without Content-Range", kArtifactPartial, strong,
         [&] { server.route("GET", path, HttpResponse::text(206, body.mid(kArtifactPartial))); },
         "bytes=500-", strong, "content-range does not match the resume offset"},
        {"a 206 of another ETag",
         kArtifactPartial,
         weak,
         [&] {
             // The range itself fits: bytes 500 to 299,999 are the 299,500 missing ones. As a weak
             // validator is not sent in If-Range, the server cannot notice the change, so the
             // downloader has to compare the answer's ETag with the stored one.
             HttpResponse changed = HttpResponse::text(206, body.mid(kArtifactPartial));
             changed.header("Content-Range", "bytes 500-299999/300000").header("ETag", "W/\"v2\"");
             server.route("GET", path, changed);
         },
         "bytes=500-",
         {},
         "artifact changed (ETag) since the partial was started"},
        {"416", kArtifactPartial, strong,
         [&] {
             server.route("GET", path, HttpResponse::text(416, "").header("Content-Range", "bytes */300000"));
         },
         "bytes=500-", strong, "HTTP 416 (partial larger than the artifact)"},
        {"another status keeps the partial", kArtifactPartial, strong,
         [&] { server.route("GET", path, HttpResponse::text(503, "busy")); }, "bytes=500-", strong,
         "HTTP 503", true},
        {"a partial larger than the artifact starts over",
         kArtifactSize + 10,
         strong,
         [&] { serve(strong); },
         {},
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An emptied folder and request log keep the rows independent; without them a finished
        // file from one row would satisfy the next without a request.
        QDir(folder()).removeRecursively();
        server.clearLog();
        // left() cannot return more than the body holds, so the 300,010-byte partial is the body
        // plus ten 'z'. No validator is written in this case.
        if (c.partial > kArtifactSize)
            leave(partialPath(), body + QByteArray(c.partial - kArtifactSize, 'z'));
        else
            leavePartial(c.partial, c.validator);
        c.answer();

        const BinaryRun run = download();
        ASSERT_EQ(server.requestCount(), 1);
        const HttpRequest request = server.requests().first();
        EXPECT_EQ(request.header("Range"), c.range);
        EXPECT_EQ(request.header("If-Range"), c.ifRange);
        EXPECT_EQ(request.hasHeader("If-Range"), !c.ifRange.isEmpty());
        if (c.failure.isEmpty()) {
            expectFinalFile(run);
            ASSERT_FALSE(run.progress.isEmpty());
            EXPECT_GE(run.progress.first().first, c.firstProgressAtLeast);
            EXPECT_EQ(run.progress.first().second, kArtifactSize);
            continue;
        }
        expectFailure(run, DownloadFailure::network, c.failure);
        EXPECT_EQ(QFile::exists(partialPath()), c.partialKept);
        EXPECT_EQ(QFile::exists(validatorPath()), c.partialKept);
        EXPECT_FALSE(QFile::exists(finalPath()));
    }
}

TEST_F(BinaryDownloaderTest, AnOversizedOrWrongBodyIsThrownAway)
{
    serve("\"v1\"");
    // The server still sends 300,000 bytes against a declared 299,990, so the limit is passed
    // while data is arriving and the digest is not what rejects it.
    artifact.size = kArtifactSize - 10;
    expectFailure(download(), DownloadFailure::sizeMismatch,
                  QStringLiteral("received more than %1 bytes").arg(kArtifactSize - 10));
    EXPECT_FALSE(QFile::exists(partialPath()));
    EXPECT_FALSE(QFile::exists(validatorPath()));

    artifact.size = kArtifactSize;
    const QString wrong = QString(64, u'0');
    artifact.sha256 = wrong;
    expectFailure(download(), DownloadFailure::shaMismatch,
                  QStringLiteral("sha256 %1 != %2").arg(sha256Of(body), wrong));
    EXPECT_FALSE(QFile::exists(partialPath()));
    EXPECT_FALSE(QFile::exists(finalPath()));

    // The body ends short of the size: the partial is not the artifact.
    artifact.sha256 = sha256Of(body);
    // Here the response ends normally at 300,000 bytes, five short of the declared size. Unlike a
    // stall, this deletes the partial.
    artifact.size = kArtifactSize + 5;
    QDir(folder()).removeRecursively();
    expectFailure(download(), DownloadFailure::sizeMismatch,
                  QStringLiteral("got %1 bytes, expected %2").arg(kArtifactSize).arg(kArtifactSize + 5));
    EXPECT_FALSE(QFile::exists(partialPath()));
}

TEST_F(BinaryDownloaderTest, WithoutASizeTheContentLengthDrivesProgress)
{
    serve({});
    // Size 0 stands for an unknown size, so the expected total in each report has to come from the
    // response, and the digest alone decides whether the file is right.
    artifact.size = 0;
    const BinaryRun run = download();
    expectFinalFile(run);
    ASSERT_FALSE(run.progress.isEmpty());
    for (const auto &[received, expected] : run.progress)
        EXPECT_EQ(expected, kArtifactSize);
    EXPECT_EQ(run.progress.last().first, kArtifactSize);
}

TEST_F(BinaryDownloaderTest, AStallKeepsThePartialForTheNextAttempt)
{
    HttpResponse stalling;
    stalling.body = body;
    stalling.writeSize = 16 * 1024;
    stalling.stallAfterBytes = 64 * 1024;
    stalling.header("ETag", "\"v1\"");
    // The queued response answers the first request; the route set by serve() answers the retry.
    server.enqueue("GET", "/releases/Kestrevan-1.5.0.zip", stalling);
    serve("\"v1\"");

    QObject context;
    BinaryRun first;
    start(first, &context);
    // Waits until four writes of 16 KiB are on disk before moving the clock, so the 60,000 ms of
    // silence are counted from the last data. At 59,999 ms the download must still be running.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partialPath()).size() == 64 * 1024; }));
    advanceSettling(clock, 59'999ms);
    EXPECT_FALSE(first.result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return first.result.has_value(); }));
    expectFailure(first, DownloadFailure::network,
                  QStringLiteral("download timed out: download stalled: no data for 60000 ms"));
    EXPECT_EQ(QFileInfo(partialPath()).size(), 64 * 1024);
    EXPECT_TRUE(QFile::exists(validatorPath()));

    const BinaryRun second = download();
    expectFinalFile(second);
    EXPECT_EQ(server.requests().last().header("Range"), "bytes=65536-");
}

TEST_F(BinaryDownloaderTest, SilentHeadersFailAtThirtySeconds)
{
    server.route("GET", "/releases/Kestrevan-1.5.0.zip", HttpResponse::stall());
    QObject context;
    BinaryRun run;
    start(run, &context);
    // The request must have arrived before time moves. This limit of 30 s covers the wait for
    // headers and is separate from the 60 s allowed between pieces of data.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    advanceSettling(clock, 29'999ms);
    EXPECT_FALSE(run.result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return run.result.has_value(); }));
    expectFailure(run, DownloadFailure::network, "no response headers within 30 s");
}

TEST_F(BinaryDownloaderTest, OlderReleaseFilesArePrunedOthersStay)
{
    serve("\"v1\"");
    const QStringList older = {"kestrevan-1.4.0-aaaaaaaaaaaa-Kestrevan_1.4.0.zip",
                               "kestrevan-1.4.0-aaaaaaaaaaaa-Kestrevan_1.4.0.zip.part",
                               "kestrevan-1.4.0-aaaaaaaaaaaa-Kestrevan_1.4.0.zip.part.etag"};
    for (const QString &name : older)
        leave(QDir(folder()).filePath(name), "old");
    leave(QDir(folder()).filePath("notes.txt"), "mine");
    leave(QDir(folder()).filePath("Kestrevan-upper.zip"), "not ours");
    // A directory carrying the lower-case prefix must survive: pruning removes matching files
    // only. The capital K in "Kestrevan-upper.zip" likewise keeps that file out of the match.
    QDir(folder()).mkdir("kestrevan-staging");

    expectFinalFile(download());
    for (const QString &name : older)
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("notes.txt")));
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("Kestrevan-upper.zip")));
    EXPECT_TRUE(QFileInfo(QDir(folder()).filePath("kestrevan-staging")).isDir());
}

TEST_F(BinaryDownloaderTest, OnlyHttpsOrLoopbackIsFetched)
{
    artifact.url = QUrl("http://cdn.example/releases/Kestrevan.zip");
    expectFailure(download(), DownloadFailure::network,
                  "download URL must be https: http://cdn.example/releases/Kestrevan.zip");
}

TEST_F(BinaryDownloaderTest, NothingReachesAContextThatWentAway)
{
    serve("\"v1\"");
    BinaryRun run;
    {
        QObject context;
        start(run, &context);
    }
    // Gives anything still queued a chance to run once the context is gone. Neither the result nor
    // a request may appear.
    drainEvents();
    EXPECT_FALSE(run.result.has_value());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(ArtifactFile, TheNameCarriesVersionDigestAndASafeFileName)
{
    // 12 + 52 digits make a full 64-digit digest, of which the name keeps the first 12. The rows
    // show that the query is dropped, a trailing slash falls back to the previous segment, and
    // "..%2F..%2Fevil" is decoded after the path is split, its slashes becoming "_", so it cannot
    // leave the folder.
    const QString sha = "3fa1c2b4d5e6" + QString(52, u'0');
    struct Case {
        QString url;
        QString name;
    } cases[] = {
        {"https://cdn.example/releases/Setup 1.5.0.dmg", "kestrevan-1.5.0-3fa1c2b4d5e6-Setup_1.5.0.dmg"},
        {"https://cdn.example/releases/Kestrevan-1.5.0_linux.zip?sig=abc",
         "kestrevan-1.5.0-3fa1c2b4d5e6-Kestrevan-1.5.0_linux.zip"},
        {"https://cdn.example/releases/", "kestrevan-1.5.0-3fa1c2b4d5e6-releases"},
        {"https://cdn.example", "kestrevan-1.5.0-3fa1c2b4d5e6-artifact"},
        {"https://cdn.example/a/..%2F..%2Fevil", "kestrevan-1.5.0-3fa1c2b4d5e6-.._.._evil"},
        {QString::fromUtf8("https://cdn.example/r/Kestrevän.zip"),
         "kestrevan-1.5.0-3fa1c2b4d5e6-Kestrev_n.zip"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(artifactFileName(kArtifactVersion, {QUrl(c.url), sha, 1}), c.name) << c.url.toStdString();
}

TEST(ArtifactFile, VerificationChecksPresenceSizeAndDigest)
{
    TempDir dir;
    const QByteArray content = artifactBytes(4096);
    const QString file = dir.write("artifact.zip", content);
    // Size 0 skips the size comparison and the digest is compared without regard to case. The
    // folder row uses size 0 so that the size cannot be what rejects it.
    struct Case {
        const char *name;
        QString path;
        QString sha;
        qint64 size;
        bool verified;
    } cases[] = {
        {"a match", file, sha256Of(content), 4096, true},
        {"an upper-case digest", file, sha256Of(content).toUpper(), 4096, true},
        {"no size given", file, sha256Of(content), 0, true},
        {"another size", file, sha256Of(content), 4095, false},
        {"another digest", file, QString(64, u'f'), 4096, false},
        {"no file", dir.filePath("missing.zip"), sha256Of(content), 4096, false},
        {"a folder", dir.path(), sha256Of(content), 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(verifyArtifactFile(c.path, {QUrl("https://cdn.example/a.zip"), c.sha, c.size}), c.verified)
            << c.name;
    EXPECT_EQ(sha256OfFile(file), sha256Of(content));
}

} // namespace
