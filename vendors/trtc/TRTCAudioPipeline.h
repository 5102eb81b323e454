#pragma once

#include "vendors/trtc/TRTCCloudDef.h"
#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
class WebSocketClient;
}

namespace media {
class AudioOutput;
}

namespace vendors::trtc {

class TRTCAudioFrameDelegate;
class TXAudioEffectManager;

// The sound of a room client while it is in a room, on a thread of its own
// so that a busy main thread never holds it up. Every 20 ms of the process
// clock (the pace at which a microphone delivers and a speaker takes sound)
// it runs one frame:
// - the own capture, when local audio is started: read from the microphone
//   (silence until it is open, see setLocalAudio), through the voice effects, scaled by the capture volume, silenced while
//   muted, and sent on the link while sending is on. Capture, mute and
//   sending are set together (setLocalAudio), and each frame takes them as
//   one, so a frame captured after sending was switched on is sent. This
//   thread tells the room service that the client sends ("audio" on or off)
//   on the same link, before the first frame it sends and after the last,
//   as soon as the switch is made: the service relays only frames it knows
//   to be sent.
// - one frame of each remote member's playout buffer (filled straight from
//   the link's queue as frames arrive), mixed with saturation unless remote
//   audio is muted, with the own capture added while the ear monitor is on,
//   and queued on OpenAL's source. The device is opened as soon as there
//   is sound to play (a remote member's first frame, or the ear monitor),
//   on a thread of its own: a device that takes its time to open never
//   holds up the frames this client captures and sends, nor the mix. What
//   is mixed while it opens is kept (up to kMostKeptFrames) and played once
//   it is open: heard late rather than lost. The delay that leaves is played
//   away where the voice is quiet: any quiet frame followed by another
//   goes, and no loud frame is ever cut; a talker who never falls quiet
//   for kMostQuietWait frames has two kept frames played as one, time
//   compressed, every kCompressEvery frames after. Leaving the room
//   (stop()) never waits for a device still opening: the device is closed
//   as soon as its open returns. The device's
//   queue keeps a lead of frames ahead of what plays, kOutputLead at first:
//   a queue that ran dry gets it again (of silence where no frame is due),
//   and a frame that would queue beyond the lead (and a frame of slack) is
//   dropped, so a late thread's catch-up never leaves the speaker for good
//   behind the microphone. Each time the thread wakes late, or the queue
//   ran dry, the lead deepens by a frame (to kMostOutputLead at most); each
//   kCalmOutputFrames after, it shrinks by a frame again. The counts say
//   which mixed frames the device got and which it never got.
// Frames that fell due while the thread itself could not run are caught up,
// up to kMostCatchUp at once; a playout buffer still gathering its depth
// sits a catch-up out, so it keeps what came in meanwhile. The thread runs at a raised priority where
// the system allows it.
//
// The clock is read through foundation::clock(), so a test's manual clock
// paces the frames; the thread sleeps until the next frame is due, and with
// a clock other than the machine's looks at it at least every kPoll of real
// time.
//
// Thread: start(), stop() and the setters on the main thread; receive() on
// the link's queue; statistics() anywhere. The frame delegate is called on
// the pipeline's thread.
class TRTCAudioPipeline {
public:
    static constexpr int kFrameSamples = 960;
    static constexpr int kSampleRate = 48000;
    // The playout buffers time their cushions in frames of the same length.
    static constexpr std::chrono::milliseconds kFrameDuration = TRTCPlayoutBuffer::kFrameDuration;
    static constexpr int64_t kMostCatchUp = 50;
    static constexpr std::chrono::milliseconds kPoll { 2 };
    static constexpr int kOutputLead = 2;
    static constexpr int kMostOutputLead = 4;
    static constexpr int64_t kCalmOutputFrames = 150;
    static constexpr size_t kMostKeptFrames = 250;
    static constexpr int64_t kMostQuietWait = 50;
    static constexpr int64_t kCompressEvery = 5;
    static constexpr std::chrono::seconds kMostDeviceWaitAtExit { 2 };

    // What is done with the microphone's sound.
    struct LocalAudio {
        // Read from the microphone (local audio started).
        bool capturing = false;
        // Replaced by silence (the local audio muted).
        bool muted = false;
        // Sent on the link (in the room as an anchor that sends).
        bool sending = false;
    };

    // The peaks since the last takePeaks(), in samples: of every remote
    // member whose sound the pipeline holds (0 for one whose buffer played
    // nothing), and once more, at 0, of each that left and was let go
    // since (once what it sent had played).
    struct Peaks {
        std::map<std::string, int> remote;
        int local = 0;
        int total = 0;
    };

    explicit TRTCAudioPipeline(TXAudioEffectManager& effects);
    ~TRTCAudioPipeline();
    TRTCAudioPipeline(const TRTCAudioPipeline&) = delete;
    TRTCAudioPipeline& operator=(const TRTCAudioPipeline&) = delete;

    // Starts the thread, counting frames from now, and takes the sound of
    // the link of that generation from then on. Restarts a running one.
    void start(uint64_t generation, std::shared_ptr<foundation::WebSocketClient> link);
    // Stops the thread (waiting for it) and forgets the remote sound.
    void stop();

    void setFrameDelegate(std::weak_ptr<TRTCAudioFrameDelegate> delegate);
    // All at once, for the frames from the next one on; the service is told
    // of a change of sending by the sound thread, in order with the frames.
    // Turning capture on finds the microphone: a sound file here, so that
    // opening it never holds up the sound thread's frames; the microphone
    // itself once the user was asked for it, opened on a thread of its own
    // (a device can take seconds to answer, or never does), with silence
    // captured until it is open. start() turns sending off: a new link's
    // service has been told nothing.
    void setLocalAudio(LocalAudio local);
    void setRemoteMuted(bool mute) { m_remoteMuted = mute; }
    void setCaptureVolume(int volume) { m_captureVolume = volume; }

    // A sound frame from the link of that generation (one byte with the
    // sender's id length, the id, then 16-bit little-endian samples).
    // Dropped unless the pipeline runs for that generation.
    void receive(uint64_t generation, const std::vector<uint8_t>& data);
    // The member's sound stopped (on the link of that generation, after its
    // last frame): its buffer plays out what it holds, then falls silent.
    // On the link's queue, in order with receive().
    void endRemote(uint64_t generation, const std::string& userId);
    // The member left (its stream's end marked by endRemote()): what its
    // buffer holds is played out, then the buffer goes.
    void forgetRemote(const std::string& userId);

    Peaks takePeaks();
    TRTCAudioStatistics statistics() const;

    // Waits, at most `bound`, until no sound device is being opened (nor one
    // a left room opened still open), so that a process that ends next has
    // no thread inside the sound library; whether none is. The process's
    // exit does so for kMostDeviceWaitAtExit, once a device was opened. Any
    // thread.
    static bool waitForDevicesOpening(std::chrono::milliseconds bound);

private:
    struct DeviceOpening;

    void run();
    void runDueFrames();
    // `behind`: the frames still due after this one in a catch-up.
    void runFrame(int64_t behind);
    // The local audio for the next frame, telling the service first when
    // sending changed.
    LocalAudio takeLocalAudio();
    // The own frame, when local audio is captured; false otherwise.
    bool captureFrame(const LocalAudio& local, std::vector<int16_t>& own);
    // Deepens or relaxes the output lead for a wake-up that found
    // `dueFrames` frames due.
    void noteLateness(int64_t dueFrames);
    // Finds the microphone as capture is turned on (see setLocalAudio).
    static void openMicrophone();
    // Starts opening the sound device off this thread, once.
    void openOutput();
    // Takes the device once it opened.
    void takeOpenedOutput();
    void play(const std::vector<int16_t>& mixed, int64_t behind);
    // Keeps a frame while the device opens.
    void keep(const std::vector<int16_t>& mixed);
    // Plays what was kept, playing its delay away.
    void playKept();
    // Queues a frame on the device; false when no buffer is free.
    bool queueOnOutput(const std::vector<int16_t>& frame);

    TXAudioEffectManager& m_effects;
    // LocalAudio's flags, one bit each.
    std::atomic<unsigned> m_local { 0 };
    std::atomic<bool> m_remoteMuted { false };
    std::atomic<int> m_captureVolume { 100 };

    // What the main thread and the link's queue hand over.
    mutable std::mutex m_mutex;
    std::weak_ptr<TRTCAudioFrameDelegate> m_frameDelegate;
    std::shared_ptr<foundation::WebSocketClient> m_link;
    std::map<std::string, TRTCPlayoutBuffer> m_remote;
    // The members who left while their buffers still play.
    std::set<std::string> m_leaving;
    // The members forgotten since the last takePeaks().
    std::set<std::string> m_forgotten;
    Peaks m_peaks;
    std::atomic<uint64_t> m_generation { 0 };
    std::atomic<int64_t> m_framesRun { 0 };
    std::atomic<int64_t> m_framesSent { 0 };
    std::atomic<int64_t> m_framesReceived { 0 };
    std::atomic<int64_t> m_framesConcealed { 0 };
    std::atomic<int64_t> m_framesSkipped { 0 };
    std::atomic<int64_t> m_framesStretched { 0 };
    std::atomic<int64_t> m_framesPlayed { 0 };
    std::atomic<int64_t> m_framesDropped { 0 };
    std::atomic<int> m_framesKept { 0 };
    std::chrono::steady_clock::time_point m_start;

    std::thread m_thread;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    // The local audio changed since the thread last looked.
    bool m_localChanged = false;

    // The device being opened on a thread of its own, shared with that
    // thread; the pipeline thread takes it once it opened, and stop() lets
    // it go. Set and let go under m_mutex, as statistics() reads it.
    std::shared_ptr<DeviceOpening> m_deviceOpening;

    // The pipeline thread's own.
    bool m_toldSending = false;
    std::unique_ptr<media::AudioOutput> m_output;
    bool m_outputTried = false;
    bool m_outputPlayed = false;
    std::deque<std::vector<int16_t>> m_kept;
    // Frames in a row that more than a frame or two stood kept with no
    // quiet frame to play away.
    int64_t m_keptLoudFrames = 0;
    // Read by statistics() anywhere.
    std::atomic<int> m_outputLead { kOutputLead };
    std::atomic<int> m_outputQueued { 0 };
    int64_t m_leadRaisedAt = 0;
};

} // namespace vendors::trtc
