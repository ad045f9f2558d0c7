/*
 * Turns a typed length in minutes, a video rate and the audio rates into a size text with its
 * unit. diskSpace first records the rate of each audio position in the caller's memory, so a
 * position with no rate keeps the last one it had. diskSize then sums and scales the rates and
 * truncates the result to a whole count.
 */
#include <cstdint>

#include "calc/numbers.h"
#include "calc/pages.h"
#include "calc/tables.h"

namespace tolvane::calc {
namespace {

constexpr std::string_view impossible = "Its impossible!";
constexpr std::string_view unit = " Mbyte";

void remember(const DiskSpaceInput& input, DiskSpaceMemory& memory) {
    for (std::size_t i = 0; i < memory.rates.size(); ++i) {
        if (const auto rate = audioRate(input.audioPositions[i])) memory.rates[i] = *rate;
    }
}

}  // namespace

Answer diskSize(std::int64_t seconds, std::int32_t videoRate, const AudioRates& audio) {
    Extended x = 0;
    for (const std::int32_t rate : audio) x = add(x, multiply(rate, 0.125L));
    x = add(x, multiply(videoRate, 0.125L));
    x = multiply(x, static_cast<Extended>(seconds));
    x = multiply(x, 0.0009765625L);

    // A size that does not fit 32 bits is an invalid operation, as the truncation says.
    const std::int32_t megabytes = truncate(x);
    if (megabytes > 0) return {static_cast<Extended>(megabytes), {}};
    // Zero, as from any result below one, and negative sizes get the message instead of a number.
    return {0, impossible};
}

std::optional<std::string> diskSpace(const DiskSpaceInput& input, DiskSpaceMemory& memory,
                                     char decimalSeparator) {
    // Empty fields give no result rather than an error; other unreadable text throws from
    // parseInteger.
    if (input.length.empty() || input.videoRate.empty()) return std::nullopt;
    const std::int64_t minutes = parseInteger(input.length);
    const std::int32_t video = parseInteger(input.videoRate);
    remember(input, memory);

    // 64 bits, so that lengths typed far beyond the spinner do not wrap.
    const Answer answer = diskSize(minutes * 60, video, memory.rates);
    if (!answer.isNumber()) return std::string(answer.message);
    return formatNumber(answer.number, decimalSeparator) + std::string(unit);
}

}  // namespace tolvane::calc
