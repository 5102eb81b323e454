#pragma once

#include "os/media/Microphone.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// What a recorder writes. Only AAC in an MPEG-4 file (m4a) is made here.
enum class AudioFormat { MPEG4AAC };

struct AudioRecorderSettings {
    double sampleRate = 8000;
    int channels = 1;
    AudioFormat format = AudioFormat::MPEG4AAC;
    int linearPCMBitDepth = 16;
    // 0..127 as the platform numbers them; above 64 asks for a higher bit
    // rate.
    int encoderQuality = 96;
};

// Records sound into a file, in the manner of the platform's audio recorder:
// AAC in an m4a container through FFmpeg's own AAC encoder. Time runs on the
// process clock (foundation::clock()): whenever the recorder is asked for
// its time or meters and when it stops, it takes from the input source the
// samples of the time that has passed since the recording began and encodes
// them, so a test with a manual clock records exactly the time it advanced.
// The samples come from the process's microphone (Microphone::source()).
//
// Thread: main thread.
class AudioRecorder {
public:
    // Null with the reason in `error` (may be null) when the settings cannot
    // be recorded (a rate or channel count out of range, no AAC encoder).
    [[nodiscard]] static std::unique_ptr<AudioRecorder> create(
        const std::string& path, const AudioRecorderSettings& settings, std::string* error);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Puts samples in place of the microphone (Microphone::setInjectedSource);
    // null gives the microphone back.
    static void setInputSource(std::shared_ptr<AudioInputSource> source);

    const std::string& path() const { return m_path; }
    // Creates the file and its encoder; false (file left absent) when that
    // fails. record() prepares by itself.
    bool prepareToRecord();
    // Starts the recording; false when it cannot be prepared or was stopped
    // already (a recorder records once).
    bool record();
    // Ends the recording and completes the file.
    void stop();
    bool isRecording() const { return m_recording; }
    // Seconds since record() while recording, else 0.
    double currentTime();

    bool isMeteringEnabled() const { return m_metering; }
    void setMeteringEnabled(bool enabled) { m_metering = enabled; }
    // Takes in the samples up to now and works out the meters over those
    // taken since the previous update.
    void updateMeters();
    // In decibels of full scale, -160 for silence (and while metering is off).
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

    struct Encoder;

private:
    AudioRecorder(std::string path, const AudioRecorderSettings& settings);
    // Encodes the samples of the time passed since record().
    void pull();

    std::string m_path;
    AudioRecorderSettings m_settings;
    std::unique_ptr<Encoder> m_encoder;
    bool m_recording = false;
    bool m_finished = false;
    bool m_metering = false;
    std::chrono::steady_clock::time_point m_start;
    int64_t m_framesTaken = 0;
    // Sum of squares and peak of the samples since the last meter update.
    double m_meterSquares = 0;
    int64_t m_meterCount = 0;
    double m_meterPeak = 0;
    float m_averagePower = -160;
    float m_peakPower = -160;
};

} // namespace media
