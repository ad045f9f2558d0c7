#pragma once

// A form whose settings file lives in a fresh working directory, with the error box texts
// recorded in the order they were shown.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../settings/working_dir.h"
#include "app/form.h"

namespace tolvane::fixtures {

// The default record as sixteen fields.
inline const std::vector<std::int32_t> defaultFields = {0,  90, 1, 8, 0,   650, 21,  1,
                                                        90, 7,  0, 0, 650, 0,   125, 576};

// The default record with some fields changed.
inline std::vector<std::int32_t> fieldsWith(
    std::initializer_list<std::pair<std::size_t, std::int32_t>> changes) {
    std::vector<std::int32_t> fields = defaultFields;
    for (const auto& [field, value] : changes) fields[field] = value;
    return fields;
}

// The caption of a label, a button or a page, by control name.
inline std::string captionOf(const TForm1& form, std::string_view name) {
    if (const auto* control = dynamic_cast<const Captioned*>(form.find(name)))
        return control->caption();
    ADD_FAILURE() << "no control with a caption named " << name;
    return {};
}

class FormInWorkingDir : public ::testing::Test {
protected:
    WorkingDir dir;
    std::vector<std::string> shown;
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};

    // The first tick of the timer: the restore.
    void start() { form.Timer1.tick(); }
    void startWith(const std::vector<std::int32_t>& fields) {
        WorkingDir::write(recordBytes(fields));
        start();
    }
};

}  // namespace tolvane::fixtures
