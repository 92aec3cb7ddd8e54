#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrevan {

// The verdict on a signed release manifest.
enum class ManifestSignatureVerdict {
    verified,
    signatureMissing,  // header absent, empty or blank
    signatureMismatch, // present but not the body's HMAC (any malformed text included)
    unsignedAllowed,   // never produced by the check; callers treat it like verified
};

QString manifestSignatureVerdictName(ManifestSignatureVerdict verdict);

// True when `expectedHex` (either letter case, surrounding white space ignored) is the hex
// HMAC-SHA256 of `message` under `key`. Compared over the whole length whatever the input, so the
// time says nothing about where a wrong digit sits. Never throws; an empty text or key never matches.
bool verifyHmacSha256Hex(const QByteArray &key, const QByteArray &message, const QString &expectedHex);

// The verdict on `body` and its signature header under the configured manifest key (its 64-byte
// UTF-8 text is the HMAC key, not the 32 bytes it spells in hex).
ManifestSignatureVerdict evaluateManifestSignature(const QByteArray &body, const std::optional<QString> &header);

// The configured manifest key as HMAC key bytes.
QByteArray manifestKeyBytes();

} // namespace kestrevan
