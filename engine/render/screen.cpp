/*
 * Turns a resolution into one line of text, refresh rate included.
 */
#include "engine/render/screen.h"

namespace engine {

std::string Resolution::ToString() const {
    return std::to_string(width) + " x " + std::to_string(height) + " @ " +
           std::to_string(refreshRate) + "Hz";
}

}  // namespace engine
