#include "core/services/coach_install/file_digest.h"
#include "temp_dir.h"

#include <QCryptographicHash>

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

} // namespace
