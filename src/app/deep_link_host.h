#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestrevan {
class DeepLinkReceiver;
class DeepLinkServer;
} // namespace kestrevan

namespace kestrevan::host {

// What the host does with the link it was started with, before anything else starts.
struct LaunchLink {
    std::optional<QUrl> link;     // the "kestrevan:" link among the arguments, if any
    std::optional<int> exitCode;  // set when this process ends here: a running copy got the link
};

// Looks for a link among `arguments` and offers it to a copy listening at `socketPath`; waits
// (bounded) for its answer. No link, or no copy answers: the process starts normally.
LaunchLink forwardLaunchLink(const QStringList &arguments, const QString &socketPath);

// Makes this copy the receiver of later links, listening at `socketPath`, and hands it the link
// this copy was started with. Nothing here is fatal; problems are logged.
std::unique_ptr<DeepLinkServer> startDeepLinks(DeepLinkReceiver &receiver, const std::optional<QUrl> &launchLink,
                                               const QString &socketPath);

} // namespace kestrevan::host
