#pragma once

#include <functional>
#include <memory>
#include <string>

namespace media {

class Player;
class PlayerItem;

// Plays one sound file from its start, in the manner of the platform's audio
// player (a voice message): a Player over the file, so decoding goes through
// FFmpeg, the sound through OpenAL and time on the process clock (a test with
// a manual clock plays deterministically). The finish handler runs once per
// play on the main run loop: with true when the end was reached, false when
// the file could not be opened or decoded. stop() ends playing without it.
//
// Thread: main thread.
class AudioPlayer {
public:
    explicit AudioPlayer(const std::string& path);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const std::string& path() const { return m_path; }
    // Starts from the beginning (waiting for the file to be opened when it
    // is not yet); false when the file failed to open.
    bool play();
    void stop();
    bool isPlaying() const { return m_playing; }
    // Seconds; 0 until the file is open.
    double duration() const;
    double currentTime() const;

    void setDidFinishPlayingHandler(std::function<void(bool successfully)> handler)
    {
        m_didFinish = std::move(handler);
    }

private:
    void finish(bool successfully);

    std::string m_path;
    std::shared_ptr<PlayerItem> m_item;
    std::unique_ptr<Player> m_player;
    bool m_playing = false;
    std::function<void(bool)> m_didFinish;
    // Lets the item's observers know whether this player still exists.
    std::shared_ptr<AudioPlayer*> m_alive;
};

} // namespace media
