/*
 * Checks SHA-256 hashing of a finished file and of a file that is still being written.
 * sha256FileHex() reads a file in one pass and throws when it cannot, while GrowingFileDigest is
 * told the written length as a download proceeds and hands its result, or an error text, to a
 * callback after finish(). Both are compared with QCryptographicHash over the same bytes in
 * memory.
 */
#include "core/services/coach_install/file_digest.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QCoreApplication>
#include <QObject>

#include <optional>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

TEST(FileDigest, MatchesTheKnownDigestsAndStreamsPastItsReadSize)
{
    EXPECT_EQ(Sha256::hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    TempDir dir;
    // Over two read sizes and not a multiple of one, so the last piece is short.
    QByteArray content(2 * 1024 * 1024 + 12345, Qt::Uninitialized);
    // The pattern repeats every 253 bytes, which does not divide a power of two, so neighbouring
    // megabyte blocks differ and a block read twice or out of order would change the digest.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 253);
    const QString path = dir.write("bundle.zip", content);
    EXPECT_EQ(sha256FileHex(path), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(sha256FileHex(dir.write("empty", {})), Sha256::hex(""));
}

TEST(FileDigest, AFileThatCannotBeReadThrows)
{
    TempDir dir;
    EXPECT_THROW(sha256FileHex(dir.filePath("missing.zip")), FileDigestException);
    EXPECT_THROW(sha256FileHex(dir.path()), FileDigestException) << "a folder is not a file";
}

QByteArray growingDigestContent(qsizetype size)
{
    QByteArray content(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        content[i] = char(i * 13 % 251);
    return content;
}

// The writer's side as the download drives it: a kept prefix, each chunk reported before it is
// written (so only what came before it counts), then the close and the finish.
TEST(GrowingFileDigest, FollowsAWriterToTheSameDigestAsOnePass)
{
    struct Case {
        const char *name;
        qsizetype kept;
        qsizetype chunk;
        qsizetype total;
    };
    const Case cases[] = {
        {"fresh, over two read sizes", 0, 300 * 1000, 2 * 1024 * 1024 + 777},
        {"a resumed partial hashed from its start", 1024 * 1024 + 5, 64 * 1024, 3 * 1024 * 1024},
        {"chunks larger than a read", 0, 3 * 1024 * 1024, 7 * 1024 * 1024 + 1},
        {"an empty file", 0, 1, 0},
        {"one chunk", 0, 4096, 4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QByteArray content = growingDigestContent(c.total);
        const QString path = dir.write("kestrevan.part", content.left(c.kept));
        QFile file(path);
        // Append keeps the prefix that dir.write() has just stored; WriteOnly alone would truncate
        // the file and lose it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QObject context;
        std::optional<FileDigest> result;
        {
            GrowingFileDigest digest(path);
            // The full length is never reported here. In the first case 2,097,929 bytes go out in
            // chunks of 300,000, so the last call is grewTo(1,800,000) and finish() must still
            // pick up the remaining 297,929 bytes. For the empty file the loop does not run at
            // all.
            for (qsizetype at = c.kept; at < c.total; at += c.chunk) {
                digest.grewTo(at);
                ASSERT_TRUE(file.write(content.mid(at, c.chunk)) >= 0);
                // QFile buffers its writes. The digest reads the file by its path, so the bytes
                // must have left this buffer before the next grewTo() counts them.
                ASSERT_TRUE(file.flush());
            }
            // The file must be complete before finish(), which takes what is there as the whole
            // content.
            file.close();
            digest.finish(&context, [&](const FileDigest &d) { result = d; });
            // The wait stays inside the block because destroying the digest drops a result that
            // has not been delivered yet, as the next test shows.
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        }
        EXPECT_EQ(result->error, QString());
        EXPECT_EQ(result->hex.toLatin1(), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    }
}

TEST(GrowingFileDigest, GoingAwayFirstDeliversNothingAndAMissingFileIsAnError)
{
    TempDir dir;
    QObject context;
    bool called = false;
    {
        GrowingFileDigest digest(dir.write("a.part", "abc"));
        digest.grewTo(3);
        digest.finish(&context, [&](const FileDigest &) { called = true; });
    } // joined before the queued result could run
    // Gives a delivery that was still queued its chance to run, so that the check below would
    // notice one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    std::optional<FileDigest> missing;
    GrowingFileDigest digest(dir.filePath("gone.part"));
    // A missing file does not throw here as it does from sha256FileHex(): the error arrives
    // through the callback with an empty hex. An existing empty file is different and gets the
    // digest of no bytes.
    digest.finish(&context, [&](const FileDigest &d) { missing = d; });
    ASSERT_TRUE(waitUntil([&] { return missing.has_value(); }));
    EXPECT_TRUE(missing->hex.isEmpty());
    EXPECT_TRUE(missing->error.contains(QStringLiteral("gone.part"))) << missing->error.toStdString();
}

} // namespace
