#pragma once

// The three page calculators as plain functions of their inputs. Each returns no value when the
// run stops without changing anything (an empty input), throws tolvane::Error with the message to
// show, or gives the texts to write.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calc/tables.h"

namespace tolvane::calc {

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

// The height of a preset for a width: the integer part of the exact ratio, never one pixel short.
std::int64_t presetHeight(std::int32_t width, const AspectPreset& preset);

}  // namespace tolvane::calc
