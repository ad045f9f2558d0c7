#pragma once

// The temporary files of saves, and what a save that was killed leaves of them.
//
// A save that replaces the settings file writes the new record to ".<name>.XXXXXXXX" beside it
// (eight characters from 0-9 and a-z) and renames that over the file. From the moment the
// temporary file exists until its name is gone, the save holds an exclusive lock (flock) on it,
// so a temporary file that nobody holds locked belongs to a save that died.

#include <string>
#include <string_view>

namespace tolvane::settings {

// The directory that holds the file at path ("." for a bare name).
std::string directoryOf(const std::string& path);

// A fresh random temporary name for the file at path, in the same directory.
std::string temporaryNameFor(const std::string& path);

// Whether entry (a bare file name) has the form of a temporary name for the file named base.
bool isTemporaryNameOf(std::string_view entry, std::string_view base);

// Removes, beside the file at path, each temporary file of that file that a dead save left: only
// names of the exact form, only regular files of the process's own user, never through a
// symbolic link, and never one that a running save (in this or another process) holds. Does what
// it can and reports nothing: a leftover that cannot be removed does no harm.
void removeLeftovers(const std::string& path);

}  // namespace tolvane::settings
