#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// Removes secrets from texts before they leave the process as diagnostics: the values the
// application registered (API key, sign-in token, per-launch tokens) and values that merely look
// like secrets (JSON Web Tokens, and values after a secret-like name and ":" or "="). Every
// secret becomes "[REDACTED]". Pure text operations; nothing here reports errors.
//
// The value after a secret-like name: a quoted one (", ' or the escaped \" of JSON inside a
// text) ends at its closing quote; an unquoted one after a quoted name (JSON) at the next
// delimiter; in plain text it runs to the end of the line, or to "&", a closing bracket or double
// quote, or the next secret-like name with its separator. An auth scheme word in front of it (Basic,
// Bearer, Token, Digest, ...) stays; a credential after it in plain text runs to the end of the
// line.
class SecretRedactor {
public:
    static constexpr char kReplacement[] = "[REDACTED]";
    // Shorter values are too likely to occur in ordinary text.
    static constexpr qsizetype kMinSecretLength = 8;

    using Headers = QList<QPair<QString, QString>>;

    // Adds `value` to the registered set; a missing, short or already registered value is ignored.
    static void registerSecret(const std::optional<QString> &value);
    static void clearSecrets();
    // A copy of the registered set in registration order, for redacting inside a worker thread.
    static QStringList knownSecrets();

    // `text` with every secret replaced, the longest first (so a secret that starts a longer one
    // cannot leave the longer one's tail), in registration order among equals. `secrets`, when
    // given, replaces the registered set for this call.
    static QString redact(const QString &text, const std::optional<QStringList> &secrets = std::nullopt);

    // redact(), and when the text's percent-decoded form shows a secret the encoding hid, that
    // form redacted instead. For names built from URLs, so neither form keeps the secret.
    static QString redactDecoded(const QString &text);

    // The same names in the same order; the values of X-API-Key, Authorization and Cookie (any
    // capitals) become "[REDACTED]".
    static Headers redactHeaders(const Headers &headers);

    // True when `name` ends with one of the secret-like names of the name-and-value rule
    // ("api_key", "access_token", "password", ...). For structured data, where a name and its
    // value are not one text.
    static bool isSecretName(const QString &name);
};

} // namespace kestrevan
