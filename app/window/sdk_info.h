#pragma once
// The analytics SDK's debug information as a window of the debug overlay (F3), collapsed
// until opened: the same page `knockhaul --sdk-info` prints, secret keys masked.

namespace app {

// Inside an ImGui frame, while the debug overlay shows.
void DrawSdkInfo();

}  // namespace app
