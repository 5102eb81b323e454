/*
 * Plays a file by driving a Player over a PlayerItem and turning the item's end and failure events
 * into a finish() call. play() rewinds and sets m_playing; stop() clears it, so events that come
 * later are ignored.
 */
#include "os/media/AudioPlayer.h"

#include "os/media/Player.h"

namespace media {

AudioPlayer::AudioPlayer(const std::string& path)
    : m_path(path)
    , m_item(PlayerItem::create(path))
    , m_player(std::make_unique<Player>(m_item))
    , m_alive(std::make_shared<AudioPlayer*>(this))
{
    // The item outlives this player only inside its own callbacks; the
    // observers check that the player is still there.
    std::weak_ptr<AudioPlayer*> alive = m_alive;
    m_item->addObserver(PlayerItem::Event::DidPlayToEndTime, [alive] {
        if (auto self = alive.lock())
            (*self)->finish(true);
    });
    m_item->addObserver(PlayerItem::Event::FailedToPlayToEndTime, [alive] {
        if (auto self = alive.lock())
            (*self)->finish(false);
    });
    m_item->addObserver(PlayerItem::Event::StatusChanged, [alive] {
        auto self = alive.lock();
        if (self && (*self)->m_item->status() == PlayerItemStatus::Failed)
            (*self)->finish(false);
    });
}

AudioPlayer::~AudioPlayer()
{
    // Goes first, so that an event raised while pausing finds no player to call.
    m_alive.reset();
    m_player->pause();
}

bool AudioPlayer::play()
{
    if (m_item->status() == PlayerItemStatus::Failed)
        return false;
    m_player->seek(0);
    m_player->play();
    m_playing = true;
    return true;
}

void AudioPlayer::stop()
{
    m_player->pause();
    m_playing = false;
}

double AudioPlayer::duration() const
{
    return m_item->duration();
}

double AudioPlayer::currentTime() const
{
    return m_player->currentTime();
}

void AudioPlayer::finish(bool successfully)
{
    // The flag lets one event per play through. It is cleared before the handler runs, so the
    // handler may call play() again.
    if (!m_playing)
        return;
    m_playing = false;
    if (m_didFinish)
        m_didFinish(successfully);
}

} // namespace media
