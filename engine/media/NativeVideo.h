#pragma once

#include "engine/script/ScriptCallbackList.h"
#include "engine/script/ScriptObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class NativeVideo;
class ScriptFunction;
class VideoViewHolder;

// Links the script side of a video to its platform side: the NativeVideo
// that owns this record, and the holder of the platform player.
struct VideoView {
    // Creates the holder (and through it the player screen's controller).
    explicit VideoView(NativeVideo* owner);
    // Destroys the holder: pauses the player, closes its screen and stops
    // listening to the item.
    ~VideoView();
    VideoView(const VideoView&) = delete;
    VideoView& operator=(const VideoView&) = delete;

    NativeVideo* video; // not owned: the owner of this record
    std::unique_ptr<VideoViewHolder> holder;
};

// The native side of the script class "NativeVideo": one video file that the
// game plays full screen in the system-style player screen, presented over
// the game with its own controls. The script learns through listeners of
// four event types when the video can play ("canplay"), has ended ("ended",
// also when the player's screen is closed before the end) or has failed
// ("error"); "waiting" listeners are kept but never called. Listeners are
// called with no arguments and no this-object, in the order added.
//
// Nothing is reported to the caller; a file that does not play reaches the
// script only as "error".
//
// Thread: main thread only.
class NativeVideo final : public ScriptObject {
public:
    enum Event : int {
        kEventCanplay = 0,
        kEventEnded = 1,
        kEventError = 2,
        kEventWaiting = 3,
        // Any other event name; no event uses it.
        kEventUnknown = 4,
    };
    static constexpr int kEventCount = 4;
    // The event number of a type name ("canplay", "ended", "error",
    // "waiting"); kEventUnknown for any other text.
    [[nodiscard]] static int eventCode(std::string_view type);

    // Reference count 1, empty listener lists, no source; the holder and its
    // controller exist, no player until the first load.
    NativeVideo();
    // Unprotects every listener and destroys the video view. Calls no script.
    ~NativeVideo() override;

    // Loads the current source, taken as a local file path.
    void load();
    // Shows the player screen and plays, once the video can play; does
    // nothing before that.
    void play();
    void pause();

    // Unknown types are ignored; a listener already listed for the type is
    // not listed again; remove takes out the first matching entry.
    void addEventListener(std::string_view type, ScriptFunction* listener);
    void removeEventListener(std::string_view type, ScriptFunction* listener);

    [[nodiscard]] int32_t width() const { return m_width; }
    void setWidth(int32_t width) { m_width = width; }
    [[nodiscard]] int32_t height() const { return m_height; }
    void setHeight(int32_t height) { m_height = height; }
    // The device's media volume, 0..1.
    [[nodiscard]] float volume() const;
    void setVolume(float volume);
    // The player's position in seconds; 0 without a player.
    [[nodiscard]] float currentTime() const;
    void setCurrentTime(float seconds);
    // The loaded file's duration in seconds; 0 before any load.
    [[nodiscard]] float duration() const;
    // None until a source is set.
    [[nodiscard]] const std::optional<std::string>& src() const { return m_src; }
    void setSrc(std::string src) { m_src = std::move(src); }
    [[nodiscard]] bool canPlay() const { return m_canPlay; }

    // For the holder: the item became ready to play. Sets can play (which
    // then stays set) and calls the "canplay" listeners.
    void onCanPlay();
    // For the holder: calls the listeners of the event.
    void dispatchEvent(int event);
    // The listener count of an event (for tests and diagnostics).
    [[nodiscard]] size_t listenerCount(int event) const;

    [[nodiscard]] VideoViewHolder& holder() const { return *m_view->holder; }

private:
    ScriptCallbackList m_listeners[kEventCount];
    std::unique_ptr<VideoView> m_view;
    std::optional<std::string> m_src;
    bool m_canPlay = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace ostrel
