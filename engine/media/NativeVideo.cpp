#include "engine/media/NativeVideo.h"

#include "engine/media/VideoViewHolder.h"
#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptRefs.h"
#include "os/foundation/RunLoop.h"

namespace ostrel {

VideoView::VideoView(NativeVideo* owner)
    : video(owner)
    , holder(std::make_unique<VideoViewHolder>(this))
{
}

VideoView::~VideoView()
{
    holder->destroy();
    holder.reset();
}

int NativeVideo::eventCode(std::string_view type)
{
    if (type == "canplay")
        return kEventCanplay;
    if (type == "ended")
        return kEventEnded;
    if (type == "error")
        return kEventError;
    if (type == "waiting")
        return kEventWaiting;
    return kEventUnknown;
}

NativeVideo::NativeVideo()
    : m_view(std::make_unique<VideoView>(this))
{
}

NativeVideo::~NativeVideo()
{
    for (ScriptCallbackList& list : m_listeners)
        list.clear();
    m_view.reset();
}

void NativeVideo::load()
{
    holder().load(m_src.value_or(std::string()));
}

void NativeVideo::play()
{
    if (m_canPlay)
        holder().playWithX(0, 0, m_width, m_height);
}

void NativeVideo::pause()
{
    holder().pause();
}

void NativeVideo::addEventListener(std::string_view type, ScriptFunction* listener)
{
    const int event = eventCode(type);
    if (event < kEventCount)
        m_listeners[event].add(listener, nullptr);
}

void NativeVideo::removeEventListener(std::string_view type, ScriptFunction* listener)
{
    const int event = eventCode(type);
    if (event < kEventCount)
        m_listeners[event].remove(listener, nullptr);
}

float NativeVideo::volume() const
{
    return holder().getVolume();
}

void NativeVideo::setVolume(float volume)
{
    holder().setVolume(volume);
}

float NativeVideo::currentTime() const
{
    return holder().getCurrentTime();
}

void NativeVideo::setCurrentTime(float seconds)
{
    holder().setCurrentTime(seconds);
}

float NativeVideo::duration() const
{
    return holder().getDuration();
}

void NativeVideo::onCanPlay()
{
    m_canPlay = true;
    dispatchEvent(kEventCanplay);
}

void NativeVideo::dispatchEvent(int event)
{
    if (event < 0 || event >= kEventCount)
        return;
    // A listener may drop the script's last reference to this video. The
    // platform call that reported the event (an item observer, the player
    // screen's dismissal) is still running on the holder and its controller,
    // so the video then goes away on a later turn of the main run loop.
    ObjectRef<NativeVideo> hold(this);
    m_listeners[event].dispatch(0, nullptr);
    if (refCount() == 1)
        foundation::RunLoop::main().post([last = std::move(hold)] { });
}

size_t NativeVideo::listenerCount(int event) const
{
    return event >= 0 && event < kEventCount ? m_listeners[event].size() : 0;
}

} // namespace ostrel
