#pragma once

class QUrl;

namespace kestrevan {

// Opens `url` with the host's URL launcher: false when the launcher could not; throws
// std::runtime_error when the host registered none.
bool openInSystemBrowser(const QUrl &url);

} // namespace kestrevan
