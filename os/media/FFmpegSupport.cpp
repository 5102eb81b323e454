#include "os/media/FFmpegSupport.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include <cmath>

namespace media {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int displayRotation(const AVStream* stream)
{
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise))
        return 0;
    // The matrix turns counterclockwise; a quarter turn is the finest step a
    // picture is shown at.
    const long quarter = std::lround(-counterclockwise / 90);
    return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

} // namespace media
