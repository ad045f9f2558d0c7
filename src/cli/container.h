#pragma once

// The video bitrate that makes a whole file fit, not only its streams: what the container adds
// beside them is counted, as ffmpeg writes MP4, Matroska and WebM, and rates are counted as ffmpeg
// reads them, a k being 1000. What the container adds grows with the number of video frames and
// audio packets (an index entry or a block header each), so the count needs the frame rate or the
// number of frames. Encoders come close to the rate asked for but not exactly: a share of the size
// is kept for that, so that a two-pass encode lands at or under the size.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/decimal.h"

namespace tolvane::cli {

struct Container {
    std::string_view name;
    // Bytes: the file's headers and the video encoder's own (x264's settings, 1 KB); then per
    // audio stream, per video frame and per audio packet. Measured on what ffmpeg 5.1 and 7.1
    // write, and taken above the most seen.
    int fixed, perAudioStream, perVideoFrame, perAudioPacket;
    // Thousandths of what is left for the streams, kept for the encoders' rate control.
    int marginPermille;
};

// mp4, mkv, webm; none for another name.
const Container* containerNamed(std::string_view name);
// The names, for messages and help: "mp4, mkv or webm".
std::string_view containerNames();

// An audio frame lasts 20 ms or more in AAC, MP3, AC-3 and Opus at 48 kHz and below: at most this
// many packets a second.
inline constexpr int audioPacketsPerSecond = 50;

struct Encode {
    Wide bytes = 0;                       // the size to fill, at most 2^60
    Wide nanoseconds = 0;                 // the length, more than 0
    Wide frames = 0;                      // of the video
    std::array<std::int32_t, 3> audio{};  // kbit/s, a k of 1000; 0 for no stream
};

// The video bitrate in kbit/s (a k of 1000) for ffmpeg's -b:v; none when no bitrate of 1 or more
// is left for the video.
std::optional<Wide> containerVideoRate(const Container& container, const Encode& encode);

}  // namespace tolvane::cli
