// PLACEHOLDER: the page calculators are being written; these stop every run without a change.
#include "calc/pages.h"

namespace tolvane::calc {

std::optional<std::string> videoRate(const VideoRateInput&, VideoRateMemory&, char) {
    return std::nullopt;
}

std::optional<std::string> diskSpace(const DiskSpaceInput&, DiskSpaceMemory&, char) {
    return std::nullopt;
}

std::optional<FrameResult> frameHeight(const FrameInput&, char) { return std::nullopt; }

}  // namespace tolvane::calc
