#pragma once
// Who is at the other end of a local socket. Each side of the watch session
// trusts a peer only when it runs as the same user as itself.
#include <QtGlobal>
#include <optional>
#include <sys/types.h>

class QLocalSocket;

namespace zenvoro::watchsession {

// The user id of the process at the other end, from the kernel; nothing when
// it cannot be read.
std::optional<uid_t> peerUid(qintptr socketDescriptor);

// Whether the connected peer runs as the trusted user (this process's user).
bool isTrustedPeer(QLocalSocket* socket);

// Tests: trust another user id in place of our own (nothing restores ours).
void setTrustedUidForTests(std::optional<uid_t> uid);

} // namespace zenvoro::watchsession
