/*
 * Checks how a manifest's HMAC-SHA256 header is judged against the body and the configured key.
 * The tests compute reference digests with Qt's own HMAC, then compare the verdict for
 * well-formed, missing, damaged and mis-keyed headers. A second group pins the key's text form and
 * the lower-level comparison that refuses empty keys and empty expectations.
 */
#include "core/config/app_config.h"
#include "core/services/coach_install/manifest_signature.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Gives the digest as 64 lower-case hex digits, two for each of the 32 SHA-256 bytes.
QString hmacHex(const QByteArray &key, const QByteArray &body)
{
    // Qt takes the message first and the key second, the reverse of this helper's parameters;
    // swapping them would still compile.
    return QString::fromLatin1(QMessageAuthenticationCode::hash(body, key, QCryptographicHash::Sha256).toHex());
}

TEST(ManifestSignature, TheVerdictOnEachFormOfHeader)
{
    const QByteArray body = R"({"schema":1,"linux":{"version":"1.2.0"}})";
    const QString good = hmacHex(manifestKeyBytes(), body);
    // The same 64-character key text read as hex gives 32 other key bytes, so this digest must
    // fail. It shows that the text itself is the key.
    const QString hexDecodedKey = hmacHex(QByteArray::fromHex(manifestKeyBytes()), body);
    struct Case {
        const char *name;
        QByteArray body;
        std::optional<QString> header;
        ManifestSignatureVerdict verdict;
    } cases[] = {
        {"the digest as sent", body, good, ManifestSignatureVerdict::verified},
        {"upper-case digits", body, good.toUpper(), ManifestSignatureVerdict::verified},
        {"surrounding spaces and a newline", body, "  " + good + "\n", ManifestSignatureVerdict::verified},
        {"no header", body, std::nullopt, ManifestSignatureVerdict::signatureMissing},
        {"an empty header", body, QString(), ManifestSignatureVerdict::signatureMissing},
        {"a header of spaces", body, QStringLiteral("   "), ManifestSignatureVerdict::signatureMissing},
        {"63 digits", body, good.left(63), ManifestSignatureVerdict::signatureMismatch},
        {"65 digits", body, good + "0", ManifestSignatureVerdict::signatureMismatch},
        {"64 characters, not all hex", body, good.left(63) + "g", ManifestSignatureVerdict::signatureMismatch},
        {"an algorithm label before the digits", body, "sha256=" + good, ManifestSignatureVerdict::signatureMismatch},
        {"a body one byte off", QByteArray(body).replace("1.2.0", "1.2.1"), good,
         ManifestSignatureVerdict::signatureMismatch},
        {"the key taken as 32 hex-decoded bytes", body, hexDecodedKey, ManifestSignatureVerdict::signatureMismatch},
        {"an empty body with its own digest", QByteArray(), hmacHex(manifestKeyBytes(), QByteArray()),
         ManifestSignatureVerdict::verified},
    };
    // Verdicts are compared by name so that a failure prints readable words.
    for (const auto &c : cases)
        EXPECT_EQ(manifestSignatureVerdictName(evaluateManifestSignature(c.body, c.header)),
                  manifestSignatureVerdictName(c.verdict))
            << c.name;
}

TEST(ManifestSignature, TheKeyIsItsSixtyFourCharacterText)
{
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(AppConfig::manifestKey()).hasMatch());
    EXPECT_EQ(manifestKeyBytes().size(), 64);
    // An empty expectation never matches, whatever the key.
    EXPECT_FALSE(verifyHmacSha256Hex(QByteArray(), QByteArray(), QString()));
    EXPECT_TRUE(verifyHmacSha256Hex("k", "m", hmacHex("k", "m")));
    // Key bytes are case-sensitive, unlike the digest's hex digits.
    EXPECT_FALSE(verifyHmacSha256Hex("k", "m", hmacHex("K", "m")));
    // Anyone can compute a digest under an empty key.
    EXPECT_FALSE(verifyHmacSha256Hex(QByteArray(), "m", hmacHex(QByteArray(), "m")));
}

} // namespace
