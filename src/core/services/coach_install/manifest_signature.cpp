/*
 * Checks a manifest body against its hex HMAC-SHA256 header and turns the outcome into a verdict.
 * evaluateManifestSignature settles a blank header first, then hands the configured key, the body
 * and the header text to verifyHmacSha256Hex. Nothing is kept between calls.
 */
#include "core/services/coach_install/manifest_signature.h"

#include "core/config/app_config.h"

#include <QMessageAuthenticationCode>

namespace kestrevan {

QString manifestSignatureVerdictName(ManifestSignatureVerdict verdict)
{
    switch (verdict) {
    case ManifestSignatureVerdict::verified: return QStringLiteral("verified");
    case ManifestSignatureVerdict::signatureMissing: return QStringLiteral("signatureMissing");
    case ManifestSignatureVerdict::signatureMismatch: return QStringLiteral("signatureMismatch");
    case ManifestSignatureVerdict::unsignedAllowed: return QStringLiteral("unsignedAllowed");
    }
    // Reached only by a value outside the enumerators; it yields a null string.
    return QString();
}

bool verifyHmacSha256Hex(const QByteArray &key, const QByteArray &message, const QString &expectedHex)
{
    // Anyone can sign with an empty key.
    if (key.isEmpty())
        return false;
    try {
        const QByteArray expected = expectedHex.trimmed().toLower().toUtf8();
        const QByteArray actual =
            QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex();
        // An HMAC-SHA256 in hex has 64 digits, so a text of another length cannot match. Equal
        // lengths also keep the loop's index inside both arrays.
        if (expected.isEmpty() || actual.size() != expected.size())
            return false;
        // Differing bits pile up in one byte, so there is no early exit: one wrong digit leaves it
        // nonzero.
        unsigned char difference = 0;
        for (qsizetype i = 0; i < actual.size(); ++i)
            difference |= static_cast<unsigned char>(actual[i] ^ expected[i]);
        return difference == 0;
    } catch (...) {
        return false;
    }
}

QByteArray manifestKeyBytes()
{
    return AppConfig::manifestKey().toUtf8();
}

ManifestSignatureVerdict evaluateManifestSignature(const QByteArray &body, const std::optional<QString> &header)
{
    if (!header || header->trimmed().isEmpty())
        return ManifestSignatureVerdict::signatureMissing;
    return verifyHmacSha256Hex(manifestKeyBytes(), body, *header) ? ManifestSignatureVerdict::verified
                                                                  : ManifestSignatureVerdict::signatureMismatch;
}

} // namespace kestrevan
