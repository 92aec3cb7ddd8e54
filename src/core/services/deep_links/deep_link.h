#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kestrevan::deep_links {

// The application's own URL scheme: the browser hands sign-in callbacks back through it.
inline constexpr char kScheme[] = "kestrevan";

// A link longer than this is refused; a sign-in callback is far shorter.
inline constexpr qsizetype kMaxLinkBytes = 4096;

// How long one exchange over the link socket may take, on either side.
inline constexpr std::chrono::milliseconds kExchangeTimeout{2000};

// The accepted link when `text` parses as a URL of our scheme (any capitals) without control
// characters; none otherwise. The text must be valid UTF-8.
std::optional<QUrl> parseDeepLink(const QByteArray &text);
std::optional<QUrl> parseDeepLink(const QString &text);

// The first argument after the program's own name that is one of our links. The executable takes
// no options, so everything else is ignored.
std::optional<QUrl> deepLinkFromArguments(const QStringList &arguments);

// What a log line may show of a link: its scheme and host, or its path when it has no host,
// passed through the secret redactor. Never the query or fragment: a sign-in link carries a state
// value and credentials there.
QString deepLinkLogText(const QUrl &link);

} // namespace kestrevan::deep_links
