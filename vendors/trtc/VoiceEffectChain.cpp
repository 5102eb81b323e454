/*
 * Turns a numbered voice effect into a chain of stages and runs sound through it.
 * forVoiceChanger() and forReverb() pick a list of steps, make() builds a Rubber Band or SoX stage
 * for each, and process() converts a frame to floats, passes it through the stages in order and
 * converts it back. A stage may give out more or less than it was fed, so its output queues in
 * m_ready and run() takes exactly one frame's worth from there. Because stages keep state, a chain
 * must get the frames of one stream in order.
 */
#include "vendors/trtc/VoiceEffectChain.h"

#include "os/foundation/SystemLog.h"

#include <rubberband/rubberband-c.h>
#include <sox.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vendors::trtc {

namespace {

// SoX's own messages about an effect go to the system log, warnings and
// failures only.
void soxMessage(unsigned level, const char* file, const char* format, va_list arguments)
{
    (void)file;
    // SoX numbers failures 1 and warnings 2; reports and debug lines start at 3.
    if (level > 2)
        return;
    char line[512];
    // A message longer than 511 characters is cut, not overrun.
    std::vsnprintf(line, sizeof line, format, arguments);
    foundation::systemLog(std::string("VoiceEffect: SoX: ") + line);
}

bool startSox()
{
    // The static is initialised once, even with several threads calling, and its result is kept: a
    // failed start is not tried again. The handler is set before sox_init() so that messages from
    // the start itself reach the log too.
    static bool started = [] {
        sox_globals_t* globals = sox_get_globals();
        globals->output_message_handler = soxMessage;
        globals->verbosity = 2;
        return sox_init() == SOX_SUCCESS;
    }();
    return started;
}

} // namespace

// One step; turns `samples` (floats in -1..1) into as many output samples.
class VoiceEffectChain::Stage {
public:
    virtual ~Stage() = default;
    // Keeps the frame's length whatever the step does, so that the next stage gets as many samples
    // as this one did.
    void run(std::vector<float>& samples)
    {
        feed(samples);
        // A step that has given out less than it was given (its latency)
        // leads with silence; it never runs ahead.
        const size_t count = samples.size();
        const size_t ready = std::min(count, m_ready.size());
        // For a frame of 480 with 300 samples ready, the first 180 become silence and the 300
        // follow. With 600 ready, 480 go out and 120 wait for the next frame.
        std::fill(samples.begin(), samples.end(), 0.0f);
        std::copy(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(ready),
            samples.begin() + static_cast<std::ptrdiff_t>(count - ready));
        m_ready.erase(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(ready));
    }

protected:
    virtual void feed(const std::vector<float>& samples) = 0;
    std::deque<float> m_ready;
};

namespace {

// Shifts the pitch and leaves the speed alone: the time ratio is 1.0 and only the pitch scale
// varies. A scale of 0.75 lowers the voice by about 5 semitones. The stage owns the Rubber Band
// state, which carries the stream from frame to frame.
class PitchStage final : public VoiceEffectChain::Stage {
public:
    explicit PitchStage(double scale)
        : m_state(rubberband_new(VoiceEffectChain::kSampleRate, 1,
              RubberBandOptionProcessRealTime | RubberBandOptionPitchHighConsistency | RubberBandOptionFormantPreserved,
              1.0, scale))
    {
    }
    ~PitchStage() override { rubberband_delete(m_state); }

protected:
    void feed(const std::vector<float>& samples) override
    {
        const float* input[1] = { samples.data() };
        // The last argument, 0, says that more input follows; the stream is never marked as ended.
        rubberband_process(m_state, input, static_cast<unsigned>(samples.size()), 0);
        int available = rubberband_available(m_state);
        // The shifter works in blocks of its own size, so one frame may yield nothing and the next
        // a lot. Everything available is drained into m_ready.
        while (available > 0) {
            m_buffer.resize(static_cast<size_t>(available));
            float* output[1] = { m_buffer.data() };
            const unsigned got = rubberband_retrieve(m_state, output, static_cast<unsigned>(available));
            if (got == 0)
                break;
            m_ready.insert(m_ready.end(), m_buffer.begin(), m_buffer.begin() + got);
            available = rubberband_available(m_state);
        }
    }

private:
    RubberBandState m_state;
    std::vector<float> m_buffer;
};

class SoxStage final : public VoiceEffectChain::Stage {
public:
    ~SoxStage() override
    {
        if (m_effect)
            sox_delete_effect(m_effect);
    }

    // Builds and starts one SoX effect outside SoX's own effect chain, or returns null after a log
    // line about the effect. On the later failures the half-built stage deletes its effect as it
    // goes out of scope.
    static std::unique_ptr<SoxStage> make(const VoiceEffectStep& step)
    {
        if (!startSox())
            return nullptr;
        const sox_effect_handler_t* handler = sox_find_effect(step.soxEffect.c_str());
        if (!handler) {
            foundation::systemLog("VoiceEffect: SoX has no effect " + step.soxEffect);
            return nullptr;
        }
        auto stage = std::unique_ptr<SoxStage>(new SoxStage());
        stage->m_effect = sox_create_effect(handler);
        // SoX takes writable char pointers, so argv points into a copy of the arguments. The copy
        // must not grow or be freed before sox_effect_options() returns.
        std::vector<std::string> arguments = step.soxArguments;
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        if (sox_effect_options(stage->m_effect, static_cast<int>(argv.size()), argv.data()) != SOX_SUCCESS) {
            foundation::systemLog("VoiceEffect: SoX refuses the arguments of " + step.soxEffect);
            return nullptr;
        }
        // Rate, one channel, 16 bits of precision, unspecified length and no headroom multiplier.
        const sox_signalinfo_t signal { VoiceEffectChain::kSampleRate, 1, 16, 0, nullptr };
        stage->m_effect->in_signal = signal;
        stage->m_effect->out_signal = signal;
        stage->m_effect->flows = 1;
        const int started = stage->m_effect->handler.start(stage->m_effect);
        // With SOX_EFF_NULL an effect says that its settings would change nothing; feed() then
        // copies the input instead of calling flow().
        if (started == SOX_EFF_NULL) {
            stage->m_passThrough = true;
        } else if (started != SOX_SUCCESS || stage->m_effect->out_signal.channels != 1) {
            // feed() reads the output as one channel, so an effect that would widen mono to stereo
            // is refused here.
            foundation::systemLog("VoiceEffect: SoX cannot start " + step.soxEffect);
            return nullptr;
        }
        return stage;
    }

protected:
    void feed(const std::vector<float>& samples) override
    {
        if (m_passThrough) {
            m_ready.insert(m_ready.end(), samples.begin(), samples.end());
            return;
        }
        m_input.resize(samples.size());
        // SoX samples are 32-bit integers. The clamp keeps an earlier stage's overshoot, say 1.2,
        // from leaving that range in the conversion; 1.0 becomes 2147483647.
        for (size_t i = 0; i < samples.size(); ++i)
            m_input[i] = static_cast<sox_sample_t>(std::clamp(samples[i], -1.0f, 1.0f) * 2147483647.0);
        m_output.resize(std::max<size_t>(samples.size() * 2, 4096));
        size_t offset = 0;
        while (offset < m_input.size()) {
            size_t taken = m_input.size() - offset;
            size_t given = m_output.size();
            // `taken` and `given` carry the space on offer into the call and the amounts really
            // used out of it, so the loop goes on from where the effect stopped reading.
            m_effect->handler.flow(m_effect, m_input.data() + offset, m_output.data(), &taken, &given);
            for (size_t i = 0; i < given; ++i)
                m_ready.push_back(static_cast<float>(m_output[i] / 2147483648.0));
            // An effect that neither reads nor writes would otherwise keep this loop going
            // forever.
            if (taken == 0 && given == 0)
                break;
            offset += taken;
        }
    }

private:
    SoxStage() = default;

    sox_effect_t* m_effect = nullptr;
    bool m_passThrough = false;
    std::vector<sox_sample_t> m_input;
    std::vector<sox_sample_t> m_output;
};

// Leaves soxEffect empty, which is how make() tells a pitch step from a SoX step.
VoiceEffectStep pitch(double scale)
{
    VoiceEffectStep step;
    step.pitchScale = scale;
    return step;
}

VoiceEffectStep sox(std::string effect, std::vector<std::string> arguments)
{
    VoiceEffectStep step;
    step.soxEffect = std::move(effect);
    step.soxArguments = std::move(arguments);
    return step;
}

} // namespace

std::unique_ptr<VoiceEffectChain> VoiceEffectChain::forVoiceChanger(int type)
{
    // The steps run in the order listed. For type 2 the voice first goes up by a factor of 1.4,
    // nearly 6 semitones, and then its treble is raised by 3 dB, so the filter works on the
    // shifted voice.
    switch (type) {
    case 1: // a naughty child
        return make({ pitch(1.6) });
    case 2: // a little girl
        return make({ pitch(1.4), sox("treble", { "3" }) });
    case 3: // an uncle
        return make({ pitch(0.75), sox("bass", { "4" }) });
    case 4: // heavy metal
        return make({ sox("overdrive", { "12" }), sox("echo", { "0.8", "0.7", "40", "0.35" }) });
    case 5: // a cold
        return make({ sox("lowpass", { "1200" }), sox("tremolo", { "6", "25" }) });
    case 6: // a foreigner
        return make({ pitch(1.12), sox("flanger", { "0", "2", "0", "71", "0.5" }) });
    case 7: // a trapped beast
        return make({ pitch(0.6), sox("overdrive", { "6" }) });
    case 8: // a couch potato
        return make({ pitch(0.82), sox("lowpass", { "2500" }) });
    case 9: // an electric current
        return make({ sox("tremolo", { "45", "80" }), sox("overdrive", { "8" }) });
    case 10: // heavy machinery
        return make({ pitch(0.7), sox("phaser", { "0.8", "0.74", "3", "0.4", "0.5", "-t" }) });
    case 11: // ethereal
        return make({ pitch(1.2), sox("reverb", { "80", "30", "100", "0" }), sox("echo", { "0.8", "0.8", "120", "0.3" }) });
    default:
        return nullptr;
    }
}

std::unique_ptr<VoiceEffectChain> VoiceEffectChain::forReverb(int type)
{
    // The fourth reverb argument is the stereo depth. It stays 0 because any other value makes SoX
    // put out two channels for mono input, which SoxStage::make() refuses.
    switch (type) {
    case 1: // KTV
        return make({ sox("reverb", { "50", "50", "60", "0", "10" }) });
    case 2: // a small room
        return make({ sox("reverb", { "30", "60", "20", "0" }) });
    case 3: // a great hall
        return make({ sox("reverb", { "85", "30", "100", "0", "40" }) });
    case 4: // deep
        return make({ sox("bass", { "6" }), sox("reverb", { "40", "70", "50", "0" }) });
    case 5: // loud
        return make({ sox("treble", { "4" }), sox("reverb", { "45", "40", "70", "0" }) });
    case 6: // metallic
        return make({ sox("echo", { "0.8", "0.8", "12", "0.5" }), sox("reverb", { "40", "10", "30", "0" }) });
    case 7: // magnetic
        return make({ sox("bass", { "4" }), sox("reverb", { "35", "60", "35", "0", "5" }) });
    default:
        return nullptr;
    }
}

std::unique_ptr<VoiceEffectChain> VoiceEffectChain::make(const std::vector<VoiceEffectStep>& steps)
{
    auto chain = std::unique_ptr<VoiceEffectChain>(new VoiceEffectChain());
    // One failed step gives up the whole chain, so a voice is never left with half an effect. A
    // step with no effect name and a scale of 1.0 adds no stage.
    for (const VoiceEffectStep& step : steps) {
        if (!step.soxEffect.empty()) {
            std::unique_ptr<SoxStage> stage = SoxStage::make(step);
            if (!stage)
                return nullptr;
            chain->m_stages.push_back(std::move(stage));
        } else if (step.pitchScale != 1.0) {
            chain->m_stages.push_back(std::make_unique<PitchStage>(step.pitchScale));
        }
    }
    return chain;
}

// Defined here, where Stage is a complete type, as the unique_ptrs in m_stages need for deleting
// it.
VoiceEffectChain::~VoiceEffectChain() = default;

void VoiceEffectChain::process(int16_t* samples, int count)
{
    std::vector<float> buffer(static_cast<size_t>(count));
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just below 1.0.
    for (int i = 0; i < count; ++i)
        buffer[static_cast<size_t>(i)] = samples[i] / 32768.0f;
    for (const auto& stage : m_stages)
        stage->run(buffer);
    // The upper bound is 32767/32768 because 1.0 would give 32768, one more than int16_t holds,
    // and could flip a loud peak to the lowest value.
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(buffer[static_cast<size_t>(i)], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
}

} // namespace vendors::trtc
