#pragma once
// Files that hold a user's data (the store, the vendor id, the watch's
// defaults, events files, state dumps) are readable by that user only:
// directories 0700, files 0600, including ones an older build left wider.
#include <QString>

namespace zenvoro::privatefiles {

// Makes new files of this process private (umask 077). Programs call it first.
void restrictNewFiles();

// Creates `dir` with its missing parents. The directory itself ends 0700: a
// new one is made so, an existing one owned by this user is narrowed. A
// shared directory (not ours, or sticky like /tmp) is left as it is, since it
// is not the app's to narrow. A link is followed: what it points at is the
// directory that is checked and narrowed. Answers whether the directory exists.
bool ensurePrivateDir(const QString& dir);

// A program's data directory: ensurePrivateDir, and then everything of this
// user already in it (at any depth, links not followed) is narrowed too:
// directories to 0700, files to 0600, whichever build or library made them.
bool ensurePrivateDataDir(const QString& dir);

// Narrows an existing regular file owned by this user to 0600 (a link or a
// file of someone else is left alone). Answers false when the file is ours
// and could not be narrowed.
bool restrictFile(const QString& path);

// The mode bits (e.g. 0700) of a path, or -1 when it does not exist. Tests.
int modeOf(const QString& path);

} // namespace zenvoro::privatefiles
