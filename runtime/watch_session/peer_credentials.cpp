/*
 * Compares the kernel's user id for a socket's peer with the one trusted here, and answers no when
 * that id cannot be read.
 */
#include "runtime/watch_session/peer_credentials.h"

#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace zenvoro::watchsession {

namespace {
std::optional<uid_t>& trustedOverride()
{
    static std::optional<uid_t> uid;
    return uid;
}
} // namespace

std::optional<uid_t> peerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return std::nullopt;
    return cred.uid;
}

bool isTrustedPeer(QLocalSocket* socket)
{
    if (!socket)
        return false;
    const auto uid = peerUid(socket->socketDescriptor());
    // Without an override our effective user id counts, as SO_PEERCRED reports the peer's
    // effective id too.
    return uid && *uid == trustedOverride().value_or(::geteuid());
}

// Passing nullopt removes the override.
void setTrustedUidForTests(std::optional<uid_t> uid) { trustedOverride() = uid; }

} // namespace zenvoro::watchsession
