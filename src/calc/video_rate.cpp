#include <cstdint>

#include "calc/numbers.h"
#include "calc/pages.h"
#include "calc/tables.h"

namespace tolvane::calc {
namespace {

constexpr std::string_view setLength = "Set Length Video!!!";
constexpr std::string_view impossible = "Its impossible!";
constexpr std::string_view unit = " Kbit/s";

// A list without a selected item keeps what the last run with a selected item gave it.
void remember(const VideoRateInput& input, VideoRateMemory& memory) {
    if (const auto size = presetSize(input.mediaPosition)) memory.presetSize = *size;
    for (std::size_t i = 0; i < memory.rates.size(); ++i) {
        if (const auto rate = audioRate(input.audioPositions[i])) memory.rates[i] = *rate;
    }
}

}  // namespace

Answer videoBitrate(std::int64_t seconds, std::int64_t megabytes, const AudioRates& audio) {
    if (seconds == 0) return {0, setLength};

    // Every step before the division is exact (the audio's kilobits are a product of at most 64
    // significant bits for any length the page takes), and rounding the quotient never carries it
    // onto or across a whole number, so its integer part is the exact truncated bitrate.
    Extended x = static_cast<Extended>(megabytes * 1024);
    for (const std::int32_t rate : audio) {
        const Extended audioKilobits = multiply(rate, static_cast<Extended>(seconds));
        x = subtract(x, multiply(audioKilobits, 0.125L));
    }
    x = multiply(x, 8);
    x = divide(x, static_cast<Extended>(seconds));

    const Extended bitrate = intPart(x);
    if (bitrate > 0) return {bitrate, {}};
    return {0, impossible};
}

std::optional<std::string> videoRate(const VideoRateInput& input, VideoRateMemory& memory,
                                     char decimalSeparator) {
    if (input.length.empty() || input.customSize.empty()) return std::nullopt;
    const std::int64_t minutes = parseInteger(input.length);
    const std::int64_t custom = parseInteger(input.customSize);
    remember(input, memory);

    // The integer steps run in 64 bits: lengths and sizes typed far beyond the spinners would
    // wrap 32-bit products and show a wrong bitrate, or none at all.
    const std::int64_t size = input.usePreset ? memory.presetSize : custom;
    const Answer answer = videoBitrate(minutes * 60, size, memory.rates);
    if (!answer.isNumber()) return std::string(answer.message);
    return formatNumber(answer.number, decimalSeparator) + std::string(unit);
}

}  // namespace tolvane::calc
