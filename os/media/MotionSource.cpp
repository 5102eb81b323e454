#include "os/media/MotionSource.h"

namespace media {

namespace {

MotionSourceNull g_nullSource;
MotionSource* g_source = nullptr;

} // namespace

MotionSource& motionSource()
{
    return g_source ? *g_source : g_nullSource;
}

void setMotionSource(MotionSource* source)
{
    g_source = source;
}

} // namespace media
