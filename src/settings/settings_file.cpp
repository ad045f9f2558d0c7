// PLACEHOLDER: the settings file is being written.
#include "settings/settings_file.h"

namespace tolvane::settings {

SettingsFile::SettingsFile(std::string path, std::shared_ptr<FileLayer> files)
    : path_(std::move(path)), files_(std::move(files)) {}

SettingsRecord SettingsFile::load() const { return SettingsRecord::defaults(); }

void SettingsFile::save(const SettingsRecord&) const {}

}  // namespace tolvane::settings
