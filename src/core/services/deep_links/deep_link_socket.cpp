#include "core/services/deep_links/deep_link_socket.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace kestrevan::deep_links {

QString linkSocketPath()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir)) {
        const QFileInfo info(runtimeDir);
        if (info.isDir() && info.ownerId() == ::getuid())
            return QDir(runtimeDir).filePath(QStringLiteral("kestrevan-links"));
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kestrevan-links-%1").arg(::getuid()));
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return false;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == ::getuid();
}

} // namespace kestrevan::deep_links
