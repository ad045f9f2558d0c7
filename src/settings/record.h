#pragma once

// The settings record: sixteen signed 32-bit integers, little-endian, 64 bytes, the whole content
// of the settings file. No header, version or checksum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvane::settings {

inline constexpr std::size_t FieldCount = 16;
inline constexpr std::size_t RecordSize = 64;

// The fields in file order; a list is stored as its position, -1 for no item.
enum Field : std::size_t {
    Language = 0,      // LangBox
    Length = 1,        // LeInput
    Audio1 = 2,        // SoundBox
    Audio2 = 3,        // SoundBox1
    Media = 4,         // HDDSpaceG
    CustomSize = 5,    // DiInput
    Audio3 = 6,        // SoundBox11
    MediaChoice = 7,   // 1 when VideoRadioB1 is selected
    Length2 = 8,       // LeInput2
    Audio21 = 9,       // SoundBox2
    Audio22 = 10,      // SoundBox21
    Audio23 = 11,      // SoundBox22
    VideoRate2 = 12,   // DiInput2
    AspectRatio = 13,  // AspectRatioChoice
    CustomRatio = 14,  // FFac
    FrameWidth = 15,   // PC16
};

struct SettingsRecord {
    std::array<std::int32_t, FieldCount> fields{};

    static SettingsRecord defaults();
    std::array<std::uint8_t, RecordSize> encode() const;
    static SettingsRecord decode(std::span<const std::uint8_t, RecordSize> bytes);

    std::int32_t& operator[](Field f) { return fields[f]; }
    std::int32_t operator[](Field f) const { return fields[f]; }
    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

}  // namespace tolvane::settings
