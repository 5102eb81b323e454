#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {
class UrlSessionTask;
}

namespace media {

enum class PlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// One decoded picture of a video, in Cairo's ARGB32 layout (B, G, R, A bytes
// on a little-endian machine, opaque), `stride` bytes per row.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    double time = 0; // seconds from the start
    std::vector<uint8_t> pixels;
};

// A video (or sound) file to play, in the manner of the platform's player
// item. Creating it starts opening the file on a worker (FFmpeg: the
// container, the first video stream and the first audio stream); the status
// then moves from Unknown to ReadyToPlay or Failed on the main run loop, and
// the status observers hear of it there. A path that is no readable media
// file (a folder, a missing file, a text) fails.
//
// An item made from an http or https address first fetches the whole file
// into the Caches folder, named by the SHA-256 of the address (hex), and then
// opens it as above; a fetch that fails (no answer, a status other than 2xx,
// a file that cannot be written) fails the item. Released before the fetch
// ends, the item cancels it.
//
// Events (each on the main run loop, observers in the order added):
//   StatusChanged: the status moved;
//   DidPlayToEndTime: a player playing the item reached its end;
//   FailedToPlayToEndTime: decoding failed during playback.
//
// Thread: main thread, except that the object may be released anywhere.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    enum class Event { StatusChanged, DidPlayToEndTime, FailedToPlayToEndTime };

    [[nodiscard]] static std::shared_ptr<PlayerItem> create(const std::string& filePath);
    [[nodiscard]] static std::shared_ptr<PlayerItem> createWithUrl(const std::string& url);
    ~PlayerItem();
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    // The file played: for an item made from an address, the fetched copy,
    // empty until the fetch has succeeded.
    const std::string& filePath() const { return m_filePath; }
    // The address the item was made from; empty for a file item.
    const std::string& url() const { return m_url; }
    PlayerItemStatus status() const;
    // Why the item failed; empty otherwise.
    std::string errorMessage() const;
    // Seconds; 0 until ready (and for a failed item).
    double duration() const;
    // The video's size in pixels; 0 x 0 without a video stream or until ready.
    int videoWidth() const;
    int videoHeight() const;
    bool hasAudio() const;

    // Returns a token for removeObserver.
    int addObserver(Event event, std::function<void()> observer);
    void removeObserver(int token);

    struct State;
    // For Player: the item's shared playback state.
    const std::shared_ptr<State>& state() const { return m_state; }
    void post(Event event);

private:
    explicit PlayerItem(std::string filePath);
    void startOpening();
    void startFetching();
    // Fails the item with the reason and tells the status observers. Main
    // thread.
    void fail(const std::string& message);
    // Calls the event's observers now, on the main thread.
    void deliver(Event event);

    std::string m_filePath;
    std::string m_url;
    std::shared_ptr<foundation::UrlSessionTask> m_fetch;
    std::shared_ptr<State> m_state;
    std::map<int, std::pair<Event, std::function<void()>>> m_observers;
    int m_nextToken = 1;
};

// Plays one item at a time, in the manner of the platform's player. Time
// runs on the process clock (foundation::clock()), stepped by a timer on the
// main run loop about 60 times a second, so a test with a manual clock plays
// deterministically; pictures are decoded ahead on a worker thread and the
// current one is the last whose time has come. Sound plays through OpenAL on
// a device and context of the player's own (thread-local context, so the
// engine's current context is never touched), at the player's volume times
// the device media volume (MediaVolume). Reaching the end pauses the player
// and posts DidPlayToEndTime on the item; the position stays at the end
// until a seek.
//
// Thread: main thread.
class Player {
public:
    explicit Player(std::shared_ptr<PlayerItem> item = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::shared_ptr<PlayerItem>& currentItem() const { return m_item; }
    // Stops playing the old item (the rate becomes 0) and starts at the new
    // one's beginning.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    // Play waits for the item to become ready when it is not yet.
    void play();
    void pause();
    // 1 while playing (or waiting to), 0 otherwise.
    float rate() const;
    // Seconds from the start; 0 without an item.
    double currentTime() const;
    // Moves to a time, limited to 0..duration; the picture at that time
    // shows next. Times are taken at millisecond precision.
    void seek(double seconds);

    // The player's own gain, 0..1 (NaN counts as 0).
    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool allowsExternalPlayback() const { return m_allowsExternalPlayback; }
    void setAllowsExternalPlayback(bool allows) { m_allowsExternalPlayback = allows; }

    // The picture to show now, or null before the first one.
    std::shared_ptr<const VideoFrame> currentFrame() const;
    // Called on the main run loop whenever currentFrame changes.
    void setFrameHandler(std::function<void()> handler);

    // Calls `observer` on the main thread with the current time in seconds
    // while the player plays: in the first step of playing, each time the
    // time passes into a new multiple of `interval` seconds (at least a
    // millisecond), and with the end time when the end is reached. A seek or
    // a new item starts the count again. Returns a token for
    // removeTimeObserver; observers stay with the player across items.
    int addPeriodicTimeObserver(double interval, std::function<void(double)> observer);
    // Stops the calls of that observer, also from inside one of them.
    void removeTimeObserver(int token);

    struct Playback;

private:
    std::shared_ptr<PlayerItem> m_item;
    std::unique_ptr<Playback> m_playback;
    float m_volume = 1;
    bool m_allowsExternalPlayback = true;
};

// The device's media volume (the hardware volume of music and video), 0..1,
// that every Player's sound is scaled by. Starts at 1. Any thread.
class MediaVolume {
public:
    static MediaVolume& shared();
    float volume() const;
    // Limited to 0..1; NaN counts as 0.
    void setVolume(float volume);

private:
    mutable std::mutex m_mutex;
    float m_volume = 1;
};

} // namespace media
