#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QLocalSocket;

namespace kestrevan::deep_links {

// One exchange on the link socket: the sender writes the link and a line break; the receiver
// answers with one of these lines and closes.
inline constexpr char kAcceptedAnswer[] = "ok\n";
inline constexpr char kRefusedAnswer[] = "refused\n";

// Where the running copy listens: in $XDG_RUNTIME_DIR when that is a folder this user owns,
// otherwise a per-user name in the temporary folder.
QString linkSocketPath();

// True when the process at the other end of `socket` runs as this user. A socket file in a shared
// folder could belong to anyone; a link carries credentials and goes only to ourselves.
bool peerIsThisUser(const QLocalSocket &socket);

} // namespace kestrevan::deep_links
