#pragma once
// Rich-text colouring for log lines and labels, the clipboard, and the HUD clock format.

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace Korvel {

class KorvelStringExtensions {
  public:
    // "<color=#RRGGBB>text</color>". Each channel × 255, rounded half to even, clamped to
    // 0..255 (NaN as 0), upper-case hex; alpha is ignored.
    static std::string AddColor(std::string_view text, engine::Color color = {0, 0, 0, 1});

    static void CopyToClipboard(std::string_view text);

    // "mm:ss" from seconds: 75.9 gives "01:15", 3600 gives "60:00" (no hours). The seconds
    // are the remainder of truncated division, so a negative time reads "-1:-30" for -30:
    // clamp first where that can happen.
    static std::string FormatMinutes(float time);

    // Two digits for 0..9 ("07"); anything else as it is ("42", "-5").
    static std::string AddZero(int n);
};

}  // namespace Korvel
