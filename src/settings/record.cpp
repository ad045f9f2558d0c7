/*
 * Holds the sixteen-field record: defaults() fills every field, encode() lays each field out as
 * four little-endian bytes in field order, and decode() reads them back. The two are exact
 * inverses, so decode(encode(r)) == r for any record.
 */
#include "settings/record.h"

namespace tolvane::settings {

SettingsRecord SettingsRecord::defaults() {
    SettingsRecord r;
    r[Language] = 0;
    r[Length] = 90;
    r[Audio1] = 1;  // 384 kBit/s, Dolby Digital 5.1
    r[Audio2] = 8;  // 128 kBit/s, Stereo
    r[Media] = 0;   // 1 CD (74min)
    r[CustomSize] = 650;
    r[Audio3] = 21;  // None Sound
    r[MediaChoice] = 1;
    r[Length2] = 90;
    r[Audio21] = 7;  // 160 kBit/s, Stereo
    r[Audio22] = 0;  // 448 kBit/s, Dolby Digital 5.1
    r[Audio23] = 0;
    r[VideoRate2] = 650;
    r[AspectRatio] = 0;  // 1.25 : 1
    r[CustomRatio] = 125;
    r[FrameWidth] = 576;
    return r;
}

std::array<std::uint8_t, RecordSize> SettingsRecord::encode() const {
    std::array<std::uint8_t, RecordSize> bytes{};
    // Byte b of field i lands at 4 * i + b. For example CustomSize, field 5, holding 650 (0x28A),
    // fills bytes 20 to 23 with 8A 02 00 00, and -1 gives FF FF FF FF.
    for (std::size_t i = 0; i < FieldCount; ++i) {
        const auto v = static_cast<std::uint32_t>(fields[i]);
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

SettingsRecord SettingsRecord::decode(std::span<const std::uint8_t, RecordSize> bytes) {
    SettingsRecord r;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < 4; ++b) v |= std::uint32_t{bytes[4 * i + b]} << (8 * b);
        // The conversion back to signed wraps modulo 2^32, so FF FF FF FF decodes to -1 again.
        r.fields[i] = static_cast<std::int32_t>(v);
    }
    return r;
}

}  // namespace tolvane::settings
