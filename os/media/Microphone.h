#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace media {

// Where recorded samples come from. read fills `frames` frames of
// interleaved 16-bit samples at the rate and channel count asked for.
// Called by one thread at a time: the main thread, or the sound thread of a
// room client in a room.
class AudioInputSource {
public:
    virtual ~AudioInputSource() = default;
    virtual void read(int16_t* out, int64_t frames, int sampleRate, int channels) = 0;
};

// A microphone that hears nothing.
class AudioInputSilence final : public AudioInputSource {
public:
    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override;
};

// A sound file played in a loop, for headless runs that need a voice: any
// format FFmpeg reads, converted to what each read asks for. A file that
// cannot be read gives silence.
class AudioInputFile final : public AudioInputSource {
public:
    explicit AudioInputFile(std::string path);
    ~AudioInputFile() override;
    AudioInputFile(const AudioInputFile&) = delete;
    AudioInputFile& operator=(const AudioInputFile&) = delete;

    // False when the file could not be opened as sound.
    bool isReadable() const;
    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// The sound card's microphone through OpenAL's capture extension. Samples
// the device has not delivered yet by the time of a read are silence, so a
// reader that runs on the process clock never waits for the device.
class AudioInputCaptureDevice final : public AudioInputSource {
public:
    // The environment variable that wires the microphone to a stream of
    // raw 16-bit samples (a file or a named pipe) instead of the sound
    // card's: the microphone of a machine without one, as a test machine
    // is. Opening waits for the stream as for a device, so a pipe whose
    // writer comes late is a device slow to open.
    static constexpr const char* kStreamEnvironment = "OSTREL_MICROPHONE_STREAM";

    // Null when there is no capture device (OpenAL's null output has none).
    // Can take as long as the device takes to answer.
    [[nodiscard]] static std::unique_ptr<AudioInputCaptureDevice> open();
    ~AudioInputCaptureDevice() override;
    AudioInputCaptureDevice(const AudioInputCaptureDevice&) = delete;
    AudioInputCaptureDevice& operator=(const AudioInputCaptureDevice&) = delete;

    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override;

    struct Device;

private:
    explicit AudioInputCaptureDevice(std::unique_ptr<Device> device);

    std::unique_ptr<Device> m_device;
};

// The process's microphone: the one source every recording and capture
// stream reads. In order of preference:
// 1. samples a test or host injected (setInjectedSource);
// 2. the sound file named by the setting kFileSetting, for headless runs;
// 3. the capture device, when the user allowed the microphone (the audio
//    session's record permission, setting "media.microphoneAllowed") and
//    the machine has one;
// 4. silence, with a system-log line saying why each time the microphone
//    falls back to it or the reason changes.
// The first call that may wait and finds the device allowed opens it,
// which takes as long as the device does.
//
// Thread: any thread.
class Microphone {
public:
    static constexpr const char* kFileSetting = "media.microphoneFile";

    enum class DeviceOpening {
        // Opens the device when it is to be opened; silence while another
        // thread opens it.
        Wait,
        // Null instead of opening the device, while another thread opens
        // it, and while the user has not been asked for the microphone:
        // for a caller that must never wait (it opens the device on a
        // thread of its own).
        DontWait,
    };

    static std::shared_ptr<AudioInputSource> source(DeviceOpening opening = DeviceOpening::Wait);
    // Null gives the choice back to the file, the device and silence.
    static void setInjectedSource(std::shared_ptr<AudioInputSource> source);
};

} // namespace media
