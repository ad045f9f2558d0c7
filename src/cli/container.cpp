#include "cli/container.h"

#include <algorithm>

namespace tolvane::cli {
namespace {

// MP4 keeps an index of every sample (its size, its place, its composition time) and an index of
// the chunks they lie in; ffmpeg interleaves audio and video so that nearly every sample starts a
// chunk: about 19 bytes a video frame and up to 9 an audio packet were seen. Matroska and WebM put
// a block header before each frame and packet, 7 bytes on average, more in a large frame, with
// clusters and cues besides.
constexpr Container containers[] = {
    {"mp4", 3072, 768, 20, 12, 20},
    {"mkv", 2560, 256, 9, 9, 20},
    // VP8, VP9 and AV1 encoders, which WebM holds, keep their rates less closely than x264.
    {"webm", 2560, 256, 9, 9, 30},
};

}  // namespace

const Container* containerNamed(std::string_view name) {
    const auto found = std::ranges::find(containers, name, &Container::name);
    return found == std::end(containers) ? nullptr : found;
}

std::string_view containerNames() { return "mp4, mkv or webm"; }

std::optional<Wide> containerVideoRate(const Container& container, const Encode& encode) {
    constexpr Wide perSecond = 1000000000;
    // Audio packets begun count whole.
    const Wide packets = (audioPacketsPerSecond * encode.nanoseconds + perSecond - 1) / perSecond;
    Wide overhead = container.fixed + Wide{container.perVideoFrame} * encode.frames;
    Wide audioRate = 0;  // bit/s
    for (const std::int32_t rate : encode.audio) {
        if (rate <= 0) continue;
        overhead += container.perAudioStream + Wide{container.perAudioPacket} * packets;
        audioRate += Wide{rate} * 1000;
    }
    if (encode.bytes <= overhead) return std::nullopt;
    const Wide streams = (encode.bytes - overhead) * (1000 - container.marginPermille) / 1000;
    // (streams x 8 bits - audio bit/s x length) / (1000 x length), in nanoseconds.
    const Wide videoBits = streams * 8 * perSecond - audioRate * encode.nanoseconds;
    const Wide rate = videoBits > 0 ? videoBits / (1000 * encode.nanoseconds) : 0;
    if (rate < 1) return std::nullopt;
    return rate;
}

}  // namespace tolvane::cli
