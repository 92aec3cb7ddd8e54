#pragma once

#include "platform/embedded_web_view.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace kestrevan {

// What the lesson viewer does with a navigation its page is about to make.
enum class LessonNavigation {
    ComingSoon,   // a match replay page: not offered yet, nothing loads
    Allow,
    OpenExternal, // a web link the user clicked: the system browser opens it, the lesson stays
    Cancel,
};

// Where lesson pages may come from: https only; plain http only to a loopback host, and only when
// `allowLoopbackHttp` (tests against a local server).
bool lessonUrlIsLoadable(const QUrl &url, bool allowLoopbackHttp);

// A link to the match replay or highlights page ("replay.html", "highlights.html" in any case).
bool isReplayNavigation(const std::optional<QUrl> &url);

// Same scheme, host and port as `currentUrl`: a same-host link over another scheme or port is a
// link elsewhere (no downgrade to http inside the view).
bool sameOrigin(const QString &currentUrl, const std::optional<QUrl> &url);

// An engine error that only says a load was abandoned or cancelled.
bool isCancellationError(const platform::WebLoadError &error);

LessonNavigation decideLessonNavigation(const platform::WebNavigation &navigation, const QString &currentUrl);

// The URL without its query and fragment: the signature never reaches a log line.
QString lessonUrlForLog(const QUrl &url);

} // namespace kestrevan
