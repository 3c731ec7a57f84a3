#pragma once
// Where the watch session's socket lives: in this user's private runtime
// directory, never under a fixed name in a directory other users can write
// to, so two users (or two test runs with their own runtime directories)
// never meet and nobody else can take the name first.
#include <QString>

namespace zenvoro::watchsession {

// The user's runtime directory: $XDG_RUNTIME_DIR when it is a directory of
// this user that nobody else may enter, else <temp>/zenvoro-<uid>, made 0700
// (and narrowed to 0700 when it is ours but wider). Empty, with `error` set,
// when no such directory can be had (the fallback belongs to someone else, is
// a link, or cannot be made).
QString privateRuntimeDir(QString* error = nullptr);

// A session name is a name in the private runtime directory, never a path:
// one that is empty, holds a "/" or ".." (or is ".") could name a file
// elsewhere, which the server would take over and remove.
bool isSocketName(const QString& name);
// The rule, as a refusal says it.
QString socketNameRule();

// The socket path for a session name, in the private runtime directory. A
// program that manages a directory of its own (a test) may give an absolute
// path, used as given; the options of the host and the watch take names
// only. Empty, with `error` set, for anything else (a relative path, "..",
// nothing) or when the private directory cannot be had.
QString socketPath(const QString& name, QString* error = nullptr);

} // namespace zenvoro::watchsession
