/*
 * Holds one process-wide gain, which playback multiplies into each player's own volume.
 */
#include "os/media/Player.h"

#include <algorithm>
#include <cmath>

namespace media {

MediaVolume& MediaVolume::shared()
{
    static MediaVolume volume;
    return volume;
}

float MediaVolume::volume() const
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}

void MediaVolume::setVolume(float volume)
{
    std::lock_guard lock(m_mutex);
    // NaN would pass through clamp, whose comparisons are all false.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

} // namespace media
