#pragma once

// The names a save gives its new file, and what a save that was killed leaves of them.
//
// A save that replaces the settings file makes its new file without a name (O_TMPFILE), locks it
// (flock), writes it whole and gives it the old file's identity while nobody can see it. Only then
// does it get a name, ".<name>.saving-<inode>" beside the settings file, the number being the new
// file's own inode number, and at once it is renamed over the settings file. A save killed before
// the naming leaves nothing; one killed between the naming and the rename leaves that one name.
//
// A name of that form is therefore the program's own only while it names the file whose inode
// number it carries: a copy a user makes is a new file with another number, and a leftover a user
// renames no longer has its name. A user's file such as ".Tolvane.ini.20261213", or a temporary
// file of a build that drew random names, never matches and is never touched.
//
// Where no file can be made without a name (NFS, FUSE, FAT), a first file must still appear whole
// at its name or not at all. It is created, empty, under ".<name>.creating-<n>" (the first n from 1
// that is free), locked, and at once renamed to its saving name, which carries its inode number;
// only then is it written, and finally given the settings file's name, never in place of anything.
// So the record is written only under a name of the saving form. A killed first save can leave:
//   - an empty file under its creating name (killed before the rename to the saving name);
//   - the saving name, beside the settings file's own name of the same file, where the file system
//     names a file by linking it and the save was killed before it removed the saving name.
// An empty file holds nothing to lose, and a second name of the settings file loses nothing when it
// goes; so the start removes those too, unlocked and of the process's own user as always.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::settings {

class Directory;
class FileLayer;

// The name a save gives its new file, of inode number inode, beside the file named base.
std::string savingNameOf(std::string_view base, ino_t inode);

// The inode number entry (a bare file name) carries when it has the form of savingNameOf for
// base, written as savingNameOf writes it; nothing otherwise.
std::optional<ino_t> inodeNamedBy(std::string_view entry, std::string_view base);

// The name a first file has from its creation until it gets its saving name: n from 1.
std::string creatingNameOf(std::string_view base, unsigned n);

// Removes, beside the settings file, each name a killed save left, and nothing else: only a name of
// the exact saving form that names a regular file with the inode number it carries, with no other
// name or with the settings file's name as its only other one; or a name of the exact creating
// form that names an empty regular file. Either of the process's own user, not reached through a
// symbolic link, and that no running save (in this or another process) holds locked. Nothing else
// is opened, and nothing but a regular file is opened for reading. Does what it can and reports
// nothing: a leftover that stays does no harm.
void removeLeftovers(FileLayer& files, Directory& directory);

}  // namespace tolvane::settings
