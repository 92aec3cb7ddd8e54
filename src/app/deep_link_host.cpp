/*
 * Settles at start-up which process handles a deep link. The link found in the arguments is first
 * offered over a socket to a copy already running, and the caller blocks in a local event loop
 * until the outcome is known. If no copy answers, the link stays in the returned LaunchLink, ready
 * to be given to startDeepLinks, which listens first and then hands it straight to this process's
 * receiver.
 */
#include "app/deep_link_host.h"

#include "core/services/deep_links/deep_link.h"
#include "core/services/deep_links/deep_link_forwarder.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_server.h"
#include "core/utils/clock.h"

#include <QEventLoop>

namespace kestrevan::host {

using deep_links::deepLinkLogText;

LaunchLink forwardLaunchLink(const QStringList &arguments, const QString &socketPath)
{
    LaunchLink launch;
    launch.link = deep_links::deepLinkFromArguments(arguments);
    if (!launch.link)
        return launch;

    DeepLinkForwarder forwarder(Clock::instance());
    QEventLoop loop;
    QObject::connect(&forwarder, &DeepLinkForwarder::finished, &loop, &QEventLoop::quit);
    forwarder.forward(socketPath, *launch.link);
    // The result can already be set when forward() returns; a quit() sent before exec() has no
    // effect, so entering the loop then would wait for a signal already gone.
    if (!forwarder.result())
        loop.exec(); // bounded: the forwarder's own deadline ends it

    switch (*forwarder.result()) {
    case DeepLinkForwarder::Result::Delivered:
        qInfo().noquote() << "[DeepLink] handed" << deepLinkLogText(*launch.link) << "to the running copy";
        launch.exitCode = 0;
        break;
    case DeepLinkForwarder::Result::Refused:
        qWarning().noquote() << "[DeepLink] the running copy refused" << deepLinkLogText(*launch.link);
        launch.exitCode = 1;
        break;
    // Leaves exitCode untouched, unlike the other two outcomes.
    case DeepLinkForwarder::Result::NoAnswer:
        qInfo().noquote() << "[DeepLink] no running copy answered; starting with"
                          << deepLinkLogText(*launch.link);
        break;
    }
    return launch;
}

std::unique_ptr<DeepLinkServer> startDeepLinks(DeepLinkReceiver &receiver, const std::optional<QUrl> &launchLink,
                                               const QString &socketPath)
{
    auto server = std::make_unique<DeepLinkServer>(receiver, Clock::instance());
    server->listen(socketPath);
    if (launchLink)
        receiver.deliver(*launchLink);
    return server;
}

} // namespace kestrevan::host
