#include "toolkit/core/korvel_string_extensions.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>

#include "engine/ui/clipboard.h"

namespace Korvel {

namespace {

// Round half to even by hand rather than through the floating-point environment, which
// some library may have left in another rounding mode.
int ChannelByte(float channel) {
    const float v = channel * 255.0f;
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
    const float lower = std::floor(v);
    const float fraction = v - lower;
    int byte = static_cast<int>(lower);
    if (fraction > 0.5f || (fraction == 0.5f && byte % 2 != 0)) ++byte;
    return byte;
}

// floor, saturated to the int range, so that huge or NaN times stay defined.
int FloorToInt(float x) {
    const float f = std::floor(x);
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f < -2147483648.0f) return INT_MIN;
    return static_cast<int>(f);
}

}  // namespace

std::string KorvelStringExtensions::AddColor(std::string_view text, engine::Color color) {
    return fmt::format("<color=#{:02X}{:02X}{:02X}>{}</color>", ChannelByte(color.r),
                       ChannelByte(color.g), ChannelByte(color.b), text);
}

void KorvelStringExtensions::CopyToClipboard(std::string_view text) {
    engine::Clipboard::SetText(text);
}

std::string KorvelStringExtensions::FormatMinutes(float time) {
    return AddZero(FloorToInt(time / 60.0f)) + ":" + AddZero(FloorToInt(std::fmod(time, 60.0f)));
}

std::string KorvelStringExtensions::AddZero(int n) {
    return n >= 0 && n <= 9 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace Korvel
