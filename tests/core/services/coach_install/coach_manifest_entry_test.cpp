/*
 * Runs a table of url and digest pairs through CoachPlatformEntry::installProblem() and compares
 * the answer with the expected problem text, or with no value where the entry is usable. Plain
 * http passes for the loopback address but not for a named host.
 */
#include "data/models/coach_manifest.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Code is installed only from an https archive with a digest to check it by.
TEST(CoachEntryInstallProblem, OnlyAnHttpsArchiveWithASixtyFourHexDigestIsUsable)
{
    // The bad digests in the table come from this good one: left(63) is one short, a final z keeps
    // the length but is not hex, and a leading space makes 65 characters.
    const QString digest(64, QLatin1Char('a'));
    struct Case {
        QString url;
        QString sha256;
        std::optional<QString> problem;
    } cases[] = {
        {"https://cdn.example/coach.zip", digest, std::nullopt},
        {"https://cdn.example/coach.zip", digest.toUpper(), std::nullopt},
        {"http://127.0.0.1:8080/coach.zip", digest, std::nullopt},
        {"https://cdn.example/coach.zip", "", "no 64-hex sha256 digest"},
        {"https://cdn.example/coach.zip", digest.left(63), "no 64-hex sha256 digest"},
        {"https://cdn.example/coach.zip", digest.left(63) + "z", "no 64-hex sha256 digest"},
        {"https://cdn.example/coach.zip", " " + digest, "no 64-hex sha256 digest"},
        {"http://cdn.example/coach.zip", digest, "url is not https"},
        {"file:///tmp/coach.zip", digest, "url is not https"},
        {"", digest, "url is not https"},
    };
    for (const auto &c : cases) {
        CoachPlatformEntry entry;
        entry.url = c.url;
        entry.sha256 = c.sha256;
        EXPECT_EQ(entry.installProblem(), c.problem) << c.url.toStdString() << " " << c.sha256.toStdString();
    }
}

} // namespace
