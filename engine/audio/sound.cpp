/*
 * Measures a sound's loudness by scanning its samples, leaving them unchanged.
 */
#include "engine/audio/sound.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Sound::Peak() const {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float Sound::Rms() const {
    if (samples.empty()) return 0;
    // Summed in double: a float total would round away small squares in long sounds.
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

}  // namespace engine
