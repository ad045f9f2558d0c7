#pragma once

// The settings file "Tolvane.ini": loaded once at start-up, saved at every language change and
// when the window is destroyed. A save never leaves a short or mixed record behind, keeps the
// file's owner, group, mode, extended attributes and other names, and follows a symbolic link
// only where the kernel does. Nothing but a regular file is ever opened for reading or writing,
// and nothing is removed but what a killed save of this program left.

#include <memory>
#include <string>

#include "settings/record.h"

namespace tolvane::settings {

class FileLayer;

class SettingsFile {
public:
    // path is taken relative to the working directory unless absolute. files is the system layer;
    // the real one when null.
    explicit SettingsFile(std::string path = "Tolvane.ini", std::shared_ptr<FileLayer> files = {});

    // Reads the first 64 bytes; a missing file is created with the defaults, and appears at its
    // name whole or not at all (where another instance makes it in the same moment, the file it
    // made is read). First removes what killed saves left beside the file (see leftovers.h).
    // Never waits on what sits at the name. Throws tolvane::Error with the message of the file
    // error.
    SettingsRecord load() const;
    // Replaces the file's whole content with the record; where the disk has no room for a new
    // file, the record goes into the bytes the file already has. Throws tolvane::Error.
    void save(const SettingsRecord& record) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::shared_ptr<FileLayer> files_;
};

}  // namespace tolvane::settings
