#include "os/media/Player.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Thread.h"
#include "os/media/AudioOutput.h"
#include "os/media/VideoDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

namespace media {
namespace {

using Nanos = std::chrono::nanoseconds;

constexpr Nanos kTickInterval { 1'000'000'000 / 60 };
// How far the decode worker may run ahead: pictures, and seconds of sound.
constexpr size_t kMaxQueuedFrames = 6;
constexpr double kMaxQueuedAudioSeconds = 1.0;
// Sound handed to the output ahead of the position, in seconds.
constexpr double kAudioLead = 0.25;

Nanos toNanos(double seconds)
{
    return Nanos(std::llround(seconds * 1e9));
}

double toSeconds(Nanos nanos)
{
    return static_cast<double>(nanos.count()) / 1e9;
}

// What the decode worker hands to the main thread, under one lock.
struct DecodeQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<const VideoFrame>> frames;
    std::deque<AudioChunk> audio;
    double audioSeconds = 0;
    bool ended = false;
    bool failed = false;
    std::string errorMessage;
    bool stop = false;
    // A seek the worker has not started yet, in seconds.
    std::optional<double> seekTo;
    // Bumped by every seek: output decoded for an older one is dropped.
    uint64_t generation = 0;
    // A wake-up of the main thread is on its way; later ones are folded in.
    std::atomic<bool> wakePosted { false };

    bool hasRoomLocked() const { return frames.size() < kMaxQueuedFrames && audioSeconds < kMaxQueuedAudioSeconds; }
    void clearLocked()
    {
        frames.clear();
        audio.clear();
        audioSeconds = 0;
        ended = false;
        failed = false;
        errorMessage.clear();
    }
};

// The decode worker: opens its own decoder and keeps the queue filled until
// told to stop. `notify` wakes the main thread after each addition.
void decodeLoop(std::string path, std::shared_ptr<DecodeQueue> queue, bool decodeAudio, std::function<void()> notify)
{
    foundation::setCurrentThreadName("MediaDecode");
    DecodeQueue& q = *queue;
    VideoDecoderResult opened = VideoDecoder::open(path);
    if (!opened.decoder) {
        std::lock_guard lock(q.mutex);
        q.failed = true;
        q.errorMessage = opened.errorMessage;
        notify();
        return;
    }
    VideoDecoder& decoder = *opened.decoder;
    decoder.setDecodesAudio(decodeAudio);
    while (true) {
        uint64_t generation = 0;
        {
            std::unique_lock lock(q.mutex);
            q.wake.wait(lock, [&] { return q.stop || q.seekTo || (!q.ended && !q.failed && q.hasRoomLocked()); });
            if (q.stop)
                return;
            generation = q.generation;
            if (q.seekTo) {
                const double target = *q.seekTo;
                q.seekTo.reset();
                lock.unlock();
                const bool moved = decoder.seek(target);
                lock.lock();
                if (!moved && generation == q.generation && !q.seekTo) {
                    q.failed = true;
                    q.errorMessage = "The file cannot seek.";
                    notify();
                }
                continue;
            }
        }
        std::shared_ptr<VideoFrame> frame;
        AudioChunk chunk;
        const VideoDecoder::Step step = decoder.decodeNext(frame, chunk);
        {
            std::lock_guard lock(q.mutex);
            if (generation != q.generation || q.seekTo)
                continue;
            switch (step) {
            case VideoDecoder::Step::Video:
                q.frames.push_back(std::move(frame));
                break;
            case VideoDecoder::Step::Audio:
                q.audioSeconds += chunk.endTime() - chunk.time;
                q.audio.push_back(std::move(chunk));
                break;
            case VideoDecoder::Step::End:
                q.ended = true;
                break;
            case VideoDecoder::Step::Error:
                q.failed = true;
                q.errorMessage = decoder.errorMessage();
                break;
            }
        }
        notify();
    }
}

} // namespace

// Playback of one item: created with the item and dropped with it, so
// replacing the item starts from a clean state. Main thread, apart from the
// decode worker, which shares only the queue.
struct Player::Playback {
    struct Session;
    struct TimeObserver {
        Nanos interval { 0 };
        std::function<void(double)> call;
        // The multiple of the interval last reported; -1 before the first.
        int64_t lastStep = -1;
    };
    using TimeObservers = std::map<int, TimeObserver>;

    Player* player = nullptr;
    std::shared_ptr<Session> session;
    std::function<void()> frameHandler;
    // Shared so that a call still running keeps the list when an observer
    // releases the player.
    std::shared_ptr<TimeObservers> timeObservers = std::make_shared<TimeObservers>();
    int nextObserverToken = 1;

    void restartTimeSteps()
    {
        for (auto& entry : *timeObservers)
            entry.second.lastStep = -1;
    }
};

struct Player::Playback::Session : std::enable_shared_from_this<Session> {
    Session(Player& owner, std::shared_ptr<PlayerItem> playerItem)
        : player(owner)
        , item(std::move(playerItem))
    {
    }
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void attach();
    void start();
    void play();
    void pause();
    void seek(double seconds);
    void update();
    Nanos positionNow() const;
    void advance();
    void stopPlaying(bool drainSound = false);
    void startTimer();
    void feedAudio();
    bool takeFrames(std::shared_ptr<const VideoFrame>& newest, bool& ended);
    void reportTimeSteps(bool reachedEnd);

    Player& player;
    std::shared_ptr<PlayerItem> item;
    int statusToken = 0;
    std::shared_ptr<DecodeQueue> queue = std::make_shared<DecodeQueue>();
    std::thread worker;
    bool started = false;
    bool failed = false;
    bool playing = false; // playing, or waiting for the item to be ready
    Nanos position { 0 };
    Nanos duration { 0 };
    std::chrono::steady_clock::time_point lastTick;
    std::shared_ptr<foundation::Timer> timer;
    std::shared_ptr<const VideoFrame> frame;
    std::unique_ptr<AudioOutput> output;
    bool outputTried = false;
    bool endPosted = false;
    bool failurePosted = false;
    // Set when the player lets go of the session (released, or a new item):
    // calls made for it from update() stop there.
    bool orphaned = false;
};

Player::Playback::Session::~Session()
{
    if (timer)
        timer->invalidate();
    item->removeObserver(statusToken);
    if (worker.joinable()) {
        {
            std::lock_guard lock(queue->mutex);
            queue->stop = true;
        }
        queue->wake.notify_all();
        worker.join();
    }
}

void Player::Playback::Session::attach()
{
    std::weak_ptr<Session> weak = weak_from_this();
    statusToken = item->addObserver(PlayerItem::Event::StatusChanged, [weak] {
        if (auto session = weak.lock())
            session->start();
    });
    start();
}

// Starts decoding once the item is ready; a failed item never plays.
void Player::Playback::Session::start()
{
    const PlayerItemStatus status = item->status();
    if (status == PlayerItemStatus::Failed) {
        failed = true;
        playing = false;
        return;
    }
    if (status != PlayerItemStatus::ReadyToPlay || started)
        return;
    started = true;
    duration = toNanos(item->duration());
    if (duration > Nanos::zero())
        position = std::min(position, duration);
    if (position > Nanos::zero())
        queue->seekTo = toSeconds(position);
    std::weak_ptr<Session> weak = weak_from_this();
    std::shared_ptr<DecodeQueue> shared = queue;
    // The worker never holds the session itself: the last reference to it
    // must go on the main thread, which joins the worker.
    auto notify = [weak, shared] {
        if (shared->wakePosted.exchange(true))
            return;
        foundation::RunLoop::main().post([weak, shared] {
            shared->wakePosted = false;
            if (auto session = weak.lock())
                session->update();
        });
    };
    try {
        worker = std::thread(decodeLoop, item->filePath(), queue, item->hasAudio(), std::move(notify));
    } catch (const std::system_error&) {
        // No thread to decode on: reported as a failure to play.
        std::lock_guard lock(queue->mutex);
        queue->failed = true;
        queue->errorMessage = "no thread for decoding";
    }
    if (playing) {
        lastTick = foundation::clock().now();
        startTimer();
    }
}

void Player::Playback::Session::play()
{
    if (failed || playing)
        return;
    // An item that has played to its end stays there until a seek: the end
    // was reported already and playing on would report it again at once.
    if (endPosted && duration > Nanos::zero() && position >= duration)
        return;
    playing = true;
    if (started) {
        lastTick = foundation::clock().now();
        startTimer();
        update();
    }
}

void Player::Playback::Session::pause()
{
    if (!playing)
        return;
    advance();
    stopPlaying();
}

// Stops the position. At the end the sound already queued is the file's
// last and plays out; otherwise it is held where it is.
void Player::Playback::Session::stopPlaying(bool drainSound)
{
    playing = false;
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
    if (output && !drainSound)
        output->pause();
}

void Player::Playback::Session::startTimer()
{
    if (timer)
        return;
    std::weak_ptr<Session> weak = weak_from_this();
    timer = foundation::RunLoop::main().scheduleTimer(kTickInterval, foundation::TimerRepeat::Repeating, [weak](foundation::Timer&) {
        if (auto session = weak.lock())
            session->update();
    });
}

void Player::Playback::Session::seek(double seconds)
{
    if (std::isnan(seconds))
        seconds = 0;
    seconds = std::max(seconds, 0.0);
    if (started && duration > Nanos::zero())
        seconds = std::min(seconds, toSeconds(duration));
    // Times are kept at millisecond precision.
    position = std::chrono::milliseconds(std::llround(seconds * 1000));
    lastTick = foundation::clock().now();
    endPosted = false;
    failurePosted = false;
    player.m_playback->restartTimeSteps();
    if (!started)
        return;
    {
        std::lock_guard lock(queue->mutex);
        queue->clearLocked();
        queue->seekTo = toSeconds(position);
        ++queue->generation;
    }
    queue->wake.notify_all();
    if (output) {
        output->flush();
        if (playing)
            output->play();
    }
}

Nanos Player::Playback::Session::positionNow() const
{
    Nanos now = position;
    if (playing && started) {
        now += std::chrono::duration_cast<Nanos>(foundation::clock().now() - lastTick);
        if (duration > Nanos::zero())
            now = std::min(now, duration);
    }
    return now;
}

void Player::Playback::Session::advance()
{
    if (!playing || !started)
        return;
    const auto now = foundation::clock().now();
    position = positionNow();
    lastTick = now;
}

// Moves the pictures whose time has come out of the queue; `newest` is the
// last of them. True when decoding has failed and that is not reported yet.
bool Player::Playback::Session::takeFrames(std::shared_ptr<const VideoFrame>& newest, bool& ended)
{
    bool failure = false;
    {
        std::lock_guard lock(queue->mutex);
        while (!queue->frames.empty() && toNanos(queue->frames.front()->time) <= position) {
            newest = std::move(queue->frames.front());
            queue->frames.pop_front();
        }
        ended = queue->ended && queue->frames.empty() && queue->audio.empty();
        if (queue->failed && !failurePosted) {
            failure = true;
            foundation::systemLog("Player: playback of " + item->filePath() + " failed: " + queue->errorMessage);
        }
    }
    queue->wake.notify_all();
    return failure;
}

void Player::Playback::Session::feedAudio()
{
    // The output opens with the first sound decoded, which tells its format.
    if (!outputTried) {
        int channels = 0;
        int sampleRate = 0;
        {
            std::lock_guard lock(queue->mutex);
            if (!queue->audio.empty()) {
                channels = queue->audio.front().channels;
                sampleRate = queue->audio.front().sampleRate;
            }
        }
        if (channels > 0) {
            outputTried = true;
            output = AudioOutput::open(channels, sampleRate);
        }
    }
    const double now = toSeconds(position);
    int free = output ? output->freeBuffers() : 0;
    {
        std::lock_guard lock(queue->mutex);
        while (!queue->audio.empty()) {
            AudioChunk& chunk = queue->audio.front();
            // Sound whose time has passed is dropped; without an output all
            // of it is, so the worker never waits on it.
            const bool late = chunk.endTime() <= now;
            if (output && !late) {
                if (free == 0 || chunk.time > now + kAudioLead)
                    break;
                if (output->queue(chunk.samples.data(), chunk.frames()))
                    --free;
            }
            queue->audioSeconds -= chunk.endTime() - chunk.time;
            queue->audio.pop_front();
        }
        if (queue->audio.empty())
            queue->audioSeconds = 0;
    }
    queue->wake.notify_all();
    if (output) {
        output->setGain(player.volume() * MediaVolume::shared().volume());
        output->play();
    }
}

// One step of playback, from the timer and whenever the worker has added
// something: moves the position on the clock, shows the picture whose time
// has come, feeds the sound and notices the end.
void Player::Playback::Session::update()
{
    if (!started)
        return;
    // The frame handler may release the player; the session stays alive
    // until this call returns.
    std::shared_ptr<Session> self = shared_from_this();
    advance();
    std::shared_ptr<const VideoFrame> newest;
    bool ended = false;
    const bool failure = takeFrames(newest, ended);
    if (playing)
        feedAudio();
    const bool changed = newest && newest != frame;
    if (changed)
        frame = std::move(newest);
    // Time observers hear this step when the player plays through it.
    bool reportTime = playing;
    bool reachedEnd = false;
    if (failure) {
        failurePosted = true;
        stopPlaying();
        item->post(PlayerItem::Event::FailedToPlayToEndTime);
    } else if (playing && ((duration > Nanos::zero() && position >= duration) || (duration <= Nanos::zero() && ended))) {
        if (duration > Nanos::zero())
            position = duration;
        stopPlaying(true);
        if (!endPosted) {
            endPosted = true;
            reachedEnd = true;
            item->post(PlayerItem::Event::DidPlayToEndTime);
        }
    }
    if (changed) {
        auto handler = player.m_playback->frameHandler;
        if (handler)
            handler();
        if (orphaned)
            return;
    }
    if (reportTime)
        reportTimeSteps(reachedEnd);
}

// Calls each time observer whose interval has a new multiple behind the
// position (or, at the end, each that has not heard the end time yet).
void Player::Playback::Session::reportTimeSteps(bool reachedEnd)
{
    const std::shared_ptr<Playback::TimeObservers> observers = player.m_playback->timeObservers;
    std::vector<int> tokens;
    for (const auto& entry : *observers)
        tokens.push_back(entry.first);
    const Nanos now = position;
    for (int token : tokens) {
        const auto found = observers->find(token);
        if (found == observers->end())
            continue;
        Playback::TimeObserver& observer = found->second;
        int64_t step = now / observer.interval;
        // The end is a step of its own when it falls between two multiples.
        if (reachedEnd && now % observer.interval != Nanos::zero())
            ++step;
        if (step == observer.lastStep)
            continue;
        observer.lastStep = step;
        auto call = observer.call;
        if (call)
            call(toSeconds(now));
        if (orphaned)
            return;
    }
}

Player::Player(std::shared_ptr<PlayerItem> item)
    : m_playback(std::make_unique<Playback>())
{
    m_playback->player = this;
    replaceCurrentItem(std::move(item));
}

Player::~Player()
{
    // The session joins its worker; callbacks still queued find it gone.
    if (m_playback->session)
        m_playback->session->orphaned = true;
    m_playback->session.reset();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    const bool hadFrame = m_playback->session && m_playback->session->frame;
    if (m_playback->session)
        m_playback->session->orphaned = true;
    m_playback->session.reset();
    m_playback->restartTimeSteps();
    m_item = std::move(item);
    if (m_item) {
        m_playback->session = std::make_shared<Playback::Session>(*this, m_item);
        m_playback->session->attach();
    }
    if (hadFrame && m_playback->frameHandler) {
        auto handler = m_playback->frameHandler;
        handler();
    }
}

void Player::play()
{
    if (m_playback->session)
        m_playback->session->play();
}

void Player::pause()
{
    if (m_playback->session)
        m_playback->session->pause();
}

float Player::rate() const
{
    return m_playback->session && m_playback->session->playing ? 1.0f : 0.0f;
}

double Player::currentTime() const
{
    return m_playback->session ? toSeconds(m_playback->session->positionNow()) : 0;
}

void Player::seek(double seconds)
{
    if (m_playback->session)
        m_playback->session->seek(seconds);
}

void Player::setVolume(float volume)
{
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

std::shared_ptr<const VideoFrame> Player::currentFrame() const
{
    return m_playback->session ? m_playback->session->frame : nullptr;
}

void Player::setFrameHandler(std::function<void()> handler)
{
    m_playback->frameHandler = std::move(handler);
}

int Player::addPeriodicTimeObserver(double interval, std::function<void(double)> observer)
{
    const Nanos step = std::isnan(interval) ? Nanos::zero() : toNanos(std::min(interval, 1e9));
    const int token = m_playback->nextObserverToken++;
    m_playback->timeObservers->emplace(token,
        Playback::TimeObserver { std::max<Nanos>(step, std::chrono::milliseconds(1)), std::move(observer), -1 });
    return token;
}

void Player::removeTimeObserver(int token)
{
    m_playback->timeObservers->erase(token);
}

} // namespace media
