#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrevan {

// The values the Steam sign-in makes and reads, apart from the provider's state.
namespace sign_in {

// How long a Steam sign-in waits for its callback before its nonce no longer counts.
inline constexpr std::chrono::minutes kPendingLifetime{10};
// The callback's "message" is shown as plain text of at most this many characters.
inline constexpr qsizetype kMaxCallbackMessage = 200;

// 16 bytes of the secure random source, URL-safe Base64 with padding (24 characters).
QString generateNonce();
// "anon_" followed by 14 letters and digits of the secure random source.
QString generateFallbackUid();
// The "uid" of a custom token's payload (the middle of three dot-separated parts, URL-safe
// Base64, JSON); none when it has no such part or no uid. The signature is not checked: the uid
// only labels reports. `failure` gets the reason when decoding failed.
std::optional<QString> extractUidFromCustomToken(const QString &token, QString *failure = nullptr);
// The callback's "message" made fit to show: control characters become spaces, runs of blanks
// one space, and the text is cut at kMaxCallbackMessage characters.
QString plainCallbackMessage(const QString &message);
// The daily-quota refusal text for a retry time (none: later today), as seen at `now`.
QString quotaRefusalMessage(const std::optional<QDateTime> &retryAt, const QDateTime &now);

} // namespace sign_in

} // namespace kestrevan
