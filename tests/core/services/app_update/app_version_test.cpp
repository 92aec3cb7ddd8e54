/*
 * Checks the version type and the rollout bucket that decide which installs are offered a release.
 * Versions are parsed by a strict grammar, with a looser entry point for the installed text, and
 * then compared as numbers. Buckets are checked against fixed values and against a second
 * computation written here, and then against the percentage.
 */
#include "core/services/app_update/app_version.h"
#include "core/services/app_update/rollout_bucket.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

TEST(AppVersion, ParsesOnlyTheStrictGrammar)
{
    // Each number may have six digits at most, so 999999 passes and 1234567 does not, and a
    // leading zero is refused. The trailing line feed and the Arabic-Indic digit are there because
    // a regular expression with a plain "$" or a Unicode-aware digit class would let them through.
    struct Case {
        QString text;
        std::optional<AppVersion> version;
    } cases[] = {
        {"1.2.3", AppVersion{1, 2, 3}},
        {"0.0.0", AppVersion{0, 0, 0}},
        {"999999.0.0", AppVersion{999999, 0, 0}},
        {"01.2.3", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"1.2.3+4", std::nullopt},
        {"1234567.0.0", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3\n", std::nullopt},
        {QString::fromUtf8("1.2.\u0663"), std::nullopt}, // an Arabic-Indic digit
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppVersion::tryParse(c.text), c.version) << c.text.toStdString();
}

TEST(AppVersion, TheInstalledTextLosesItsBuildNumberAndBlanks)
{
    // The text is cut at the plus sign and the rest is trimmed: "1.4.0 +17" becomes "1.4.0 " and
    // then "1.4.0". What remains still has to be a strict version, so "1.4+17" fails.
    struct Case {
        QString text;
        std::optional<AppVersion> version;
    } cases[] = {
        {"1.4.0+17", AppVersion{1, 4, 0}},
        {" 1.4.0 ", AppVersion{1, 4, 0}},
        {"1.4.0 +17", AppVersion{1, 4, 0}},
        {"1.4.0+", AppVersion{1, 4, 0}},
        {"+17", std::nullopt},
        {"1.4+17", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppVersion::tryParseInstalled(c.text), c.version) << c.text.toStdString();
}

TEST(AppVersion, OrdersNumericallyMajorFirst)
{
    // Compared as text, "1.10.0" would come before "1.9.9"; as numbers, 10 is above 9.
    const AppVersion v199{1, 9, 9};
    const AppVersion v1100{1, 10, 0};
    const AppVersion v200{2, 0, 0};
    EXPECT_LT(v199, v1100);
    EXPECT_GT(v200, v1100);
    EXPECT_GE(v200, AppVersion({2, 0, 0}));
    EXPECT_LT(AppVersion({1, 2, 3}), AppVersion({1, 2, 4}));
    EXPECT_EQ(v199.compareTo(v1100), -1);
    EXPECT_EQ(v1100.compareTo(v199), 1);
    EXPECT_EQ(v200.compareTo(AppVersion{2, 0, 0}), 0);
    EXPECT_NE(v199, v1100);
    // Equal versions need equal hashes, or lookups in a QHash would miss them.
    EXPECT_EQ(qHash(AppVersion{1, 2, 3}), qHash(*AppVersion::tryParse("1.2.3")));
    EXPECT_EQ(v1100.toString(), "1.10.0");
}

// The bucket the publishing side computes: SHA-256 of the id, first four bytes big-endian, mod 100.
int expectedBucket(const QString &installId)
{
    const QByteArray digest = QCryptographicHash::hash(installId.toUtf8(), QCryptographicHash::Sha256);
    // The value has to stay unsigned. For "a" the first four bytes are 0xca978112 = 3398926610,
    // which gives bucket 10; read as a signed number it would be negative, and so would the
    // remainder.
    return int(qFromBigEndian<quint32>(digest.constData()) % 100u);
}

TEST(RolloutBucket, FixedIdsLandInTheirDigestsBucket)
{
    // These literals hold the result still even if both computations were changed in the same way;
    // the loop shows only that the two agree.
    EXPECT_EQ(rolloutBucket("a"), 10);
    EXPECT_EQ(rolloutBucket("install-1"), 30);
    EXPECT_EQ(rolloutBucket("00000000-0000-4000-8000-000000000000"), 96);
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("install-%1").arg(i);
        EXPECT_EQ(rolloutBucket(id), expectedBucket(id)) << id.toStdString();
    }
}

TEST(RolloutBucket, APercentOffersExactlyTheBucketsBelowIt)
{
    for (const int percent : {0, 30, 100}) {
        for (int i = 0; i < 300; ++i) {
            const QString id = QStringLiteral("install-%1").arg(i);
            const int bucket = expectedBucket(id);
            // Buckets run from 0 to 99, so 0 percent offers none and 100 percent offers all of
            // them.
            const bool expected = percent == 100 || bucket < percent;
            EXPECT_EQ(rolloutOffers(percent, rolloutBucket(id)), expected) << percent << " " << bucket;
        }
    }
    // The limit is exclusive: 30 percent covers buckets 0 to 29, which is thirty of the hundred.
    EXPECT_TRUE(rolloutOffers(30, 29));
    EXPECT_FALSE(rolloutOffers(30, 30));
    EXPECT_FALSE(rolloutOffers(0, 0));
    EXPECT_TRUE(rolloutOffers(100, 99));
}

} // namespace
