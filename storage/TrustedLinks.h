// SPDX-License-Identifier: MIT
#pragma once
#include <QByteArray>

#include <sys/stat.h>

// Where a path leads through symbolic links at its end, following only links
// this user can trust: one owned by the user or by root, or one in a folder
// that is the user's alone (the user owns it and no one else may write in
// it). Any other link may have been put there by another user who can write
// in the folder, to make this user's save write over a file of the user's
// own; it is refused with EACCES. The kernel keeps a rule of the kind in
// sticky folders (protected_symlinks); here it holds in every folder.
//
// Each link is looked at through a descriptor of its own (O_PATH), so its
// owner and its target are those of the same link; the end is to be opened
// with O_NOFOLLOW (or O_EXCL), so a link put there since fails the open
// instead of being followed. Nothing at the path is opened for use here.
struct LinkEnd {
    QByteArray path; // the entry the links lead to, itself no link
    bool exists = false;
    struct stat st {}; // the entry's, when it exists
};

// Errors (a link refused, too many links, a folder on the way that cannot be
// searched) are raised naming `path` as the user gave it.
LinkEnd followTrustedLinks(const QByteArray &path);
