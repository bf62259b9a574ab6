#pragma once

#include "platform/FileEntry.h"

#include <vector>

// A folder listing in one order on every machine (folders first, then
// files, each by byte order of the name): files an ".ids" file does not list
// are numbered in this order, and the numbers must agree between machines
// whatever order the disk lists them in.
std::vector<FileEntry> listFolderSorted(const char* pattern);
