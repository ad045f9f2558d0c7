#pragma once

// The three page calculators as plain functions of their inputs. Each returns no value when the
// run stops without changing anything (an empty input), throws tolvane::Error with the message to
// show, or gives the texts to write.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calc/numbers.h"
#include "calc/real48.h"
#include "calc/tables.h"

namespace tolvane::calc {

// What the VideoRate and DiskSpace pages show: a whole number, followed on the page by its unit,
// or a message in its place.
struct Answer {
    Extended number = 0;
    std::string_view message;  // empty when the number is the answer
    bool isNumber() const { return message.empty(); }
};

// The audio streams' rates in kbit/s; a stream without sound counts 0.
using AudioRates = std::array<std::int32_t, 3>;

// VideoRate: the video bitrate that fills a size.
struct VideoRateInput {
    std::string length;      // minutes, integer text
    std::string customSize;  // MB, integer text; parsed on every run
    std::int32_t mediaPosition = -1;
    std::array<std::int32_t, 3> audioPositions{-1, -1, -1};
    bool usePreset = true;  // the media list gives the size, else customSize
    friend bool operator==(const VideoRateInput&, const VideoRateInput&) = default;
};

// What a run remembers for the next: the last size and rates its lists gave.
struct VideoRateMemory {
    std::int32_t presetSize = 0;
    std::array<std::int32_t, 3> rates{};
};

// The caption of the result label.
std::optional<std::string> videoRate(const VideoRateInput& input, VideoRateMemory& memory,
                                     char decimalSeparator);

// The page's rule on plain values, whose length may be any number of seconds: the video bitrate in
// kbit/s that fills `megabytes` over `seconds` beside the audio streams. No length is "Set Length
// Video!!!"; no room left for video, "Its impossible!".
Answer videoBitrate(std::int64_t seconds, std::int64_t megabytes, const AudioRates& audio);

// DiskSpace: the size a bitrate needs.
struct DiskSpaceInput {
    std::string length;     // minutes, integer text
    std::string videoRate;  // kbit/s, integer text
    std::array<std::int32_t, 3> audioPositions{-1, -1, -1};
    friend bool operator==(const DiskSpaceInput&, const DiskSpaceInput&) = default;
};

struct DiskSpaceMemory {
    std::array<std::int32_t, 3> rates{};
};

std::optional<std::string> diskSpace(const DiskSpaceInput& input, DiskSpaceMemory& memory,
                                     char decimalSeparator);

// The page's rule on plain values: the MB that `seconds` of video at `videoRate` kbit/s and the
// audio streams take. Less than 1 MB is "Its impossible!"; 2^31 MB or more throws "Invalid floating
// point operation".
Answer diskSize(std::int64_t seconds, std::int32_t videoRate, const AudioRates& audio);

// Prop.Calc.: the frame height for a width and an aspect ratio.
struct FrameInput {
    std::string width;   // pixels, integer text
    std::string custom;  // width per 100 of height, floating text
    std::int32_t presetPosition = -1;
    bool presetMode = true;
    friend bool operator==(const FrameInput&, const FrameInput&) = default;
};

struct FrameResult {
    std::string height;
    bool red = false;  // the height is not a multiple of 16
    std::string nearest;
    friend bool operator==(const FrameResult&, const FrameResult&) = default;
};

std::optional<FrameResult> frameHeight(const FrameInput& input, char decimalSeparator);

// The page's steps on plain values: the height, as the page keeps it, at a preset or at a custom
// ratio (width per 100 of height; a height too large to keep throws "Floating point overflow"),
// and what the page shows for it.
Real48 presetFrameHeight(std::int32_t width, const AspectPreset& preset);
Real48 customFrameHeight(std::int32_t width, Real48 custom);
FrameResult frameResult(Real48 height, char decimalSeparator);

// The height of a preset for a width: the integer part of the exact ratio, never one pixel short.
std::int64_t presetHeight(std::int32_t width, const AspectPreset& preset);

}  // namespace tolvane::calc
