#include <cmath>
#include <cstdint>

#include "calc/numbers.h"
#include "calc/pages.h"
#include "calc/real48.h"
#include "calc/tables.h"

namespace tolvane::calc {
namespace {

constexpr Extended sixteenth = 0.0625L;

// Rounds to the nearest multiple of 16 by magnitude: a remainder of 0 to 8 goes toward zero,
// 9 to 15 away from it, so a negative height mirrors the positive one.
Extended nearestMultiple(Extended height) {
    const Extended sixteens = multiply(height, sixteenth);
    Extended count = intPart(sixteens);
    if (std::fabs(fracPart(sixteens)) > 0.5L) count += sixteens < 0 ? -1 : 1;
    return multiply(count, 16);
}

}  // namespace

std::int64_t presetHeight(std::int32_t width, const AspectPreset& preset) {
    // Integer division truncates toward zero, which is what a height of a negative width needs.
    return std::int64_t{width} * preset.heightNumerator / preset.heightDenominator;
}

Real48 presetFrameHeight(std::int32_t width, const AspectPreset& preset) {
    return Real48::round(static_cast<Extended>(presetHeight(width, preset)));
}

Real48 customFrameHeight(std::int32_t width, Real48 custom) {
    // Formed in 64 bits: width x 100 leaves 32 bits beyond +/-21474836.
    const auto scaled = static_cast<Extended>(std::int64_t{width} * 100);
    return Real48::round(intPart(divide(scaled, custom.value())));
}

FrameResult frameResult(Real48 height, char decimalSeparator) {
    const Extended h = height.value();
    return {formatNumber(h, decimalSeparator), fracPart(multiply(h, sixteenth)) != 0,
            formatNumber(nearestMultiple(h), decimalSeparator)};
}

std::optional<FrameResult> frameHeight(const FrameInput& input, char decimalSeparator) {
    if (input.width.empty()) return std::nullopt;
    const std::optional<AspectPreset> preset = aspectPreset(input.presetPosition);
    const std::int32_t width = parseInteger(input.width);
    if (input.custom.empty()) return std::nullopt;
    // Read and tested in both modes, so that a bad custom value shows even while a preset rules.
    const Real48 custom = Real48::round(parseFloat(input.custom, decimalSeparator));
    if (custom.isZero()) return std::nullopt;

    if (!input.presetMode) return frameResult(customFrameHeight(width, custom), decimalSeparator);
    if (!preset) return std::nullopt;  // nothing to compute from, as with an empty input
    return frameResult(presetFrameHeight(width, *preset), decimalSeparator);
}

}  // namespace tolvane::calc
