#pragma once

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/TextureFrame.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrel {

// One particle of a ParticleSystemNode. Times are in milliseconds, angles
// in degrees; the changes are per millisecond.
struct Particle {
    float x = 0;
    float y = 0;
    float scale = 1;
    float rotation = 0;
    float alpha = 1;
    float age = 0;
    float life = 1000;
    int32_t blendMode = 0;
    // Filled by the renderer when it draws the particle.
    NodeMatrix matrix;
    // The emitter position at birth.
    float startX = 0;
    float startY = 0;
    float velocityX = 0;
    float velocityY = 0;
    float radialAcceleration = 0;
    float tangentialAcceleration = 0;
    float rotationDelta = 0;
    float scaleDelta = 0;
    float alphaDelta = 0;
};

// A particle emitter with gravity motion, drawn with one bitmap data. The
// script configures it with (index, value) pairs, starts and stops it; a
// running system advances once per frame through the UpdateCallbackList and
// tells its script object "oncomplete" when a timed emission has ended and
// its last particle is gone.
//
// Thread: main thread only.
class ParticleSystemNode : public DisplayNode {
public:
    // Configuration indexes.
    enum Config : int32_t {
        kEmitterX = 0,
        kEmitterY = 1,
        kDuration = 2,
        kMaxParticles = 3,
        kLifeTime = 10,
        kBlendMode = 30,
        kBoundsX = 31,
        kBoundsY = 32,
        kBoundsWidth = 33,
        kBoundsHeight = 34,
        kEmitAtOnce = 35,
        kConfigCount = 36,
    };
    // A configuration asking for more particles than this gets this many,
    // so that one script value cannot take all memory.
    static constexpr int32_t kParticleLimit = 100000;

    ParticleSystemNode();
    ~ParticleSystemNode() override;

    const TextureFrame& frame() const { return m_frame; }
    void setFrame(const TextureFrame& frame) { m_frame = frame; }
    // Command 170 (null unbinds); no invalidation.
    void bindBitmapData(BitmapDataRecord* record) { m_bitmapData = record ? record->ref() : BitmapDataRef {}; }
    BitmapDataRecord* bitmapData() const { return m_bitmapData.record(); }

    // A particle command (901, 903, 904) with its argument words after the
    // node id; the reader has checked its length.
    void handleCommand(int32_t command, std::span<const uint32_t> arguments);

    // `pairs`: index, value, index, value… Indexes outside the table are
    // ignored.
    void configure(std::span<const float> pairs);
    void start();
    void stop(bool clearParticles);
    void update(float elapsedMilliseconds);

    NodeRect measureContentBounds() override;

    bool isRunning() const { return m_running; }
    const std::vector<Particle>& liveParticles() const { return m_live; }
    int32_t liveCount() const { return static_cast<int32_t>(m_live.size()); }
    int32_t maxParticles() const { return m_maxParticles; }
    float emissionInterval() const { return m_interval; }
    float accumulator() const { return m_accumulator; }
    float remainingDuration() const { return m_remaining; }
    float config(int32_t index) const { return m_config[static_cast<size_t>(index)]; }

protected:
    void beforeDestroy() override;

private:
    void emitParticle();
    void initParticle(Particle& particle);
    void advanceParticle(Particle& particle, float elapsedMilliseconds) const;
    void emitUntilDue(float elapsedMilliseconds);
    void retireAndAdvance(float elapsedMilliseconds);
    NodeRect particleBox(const Particle& particle, int32_t width, int32_t height) const;

    TextureFrame m_frame;
    BitmapDataRef m_bitmapData;
    std::array<float, kConfigCount> m_config {};
    int32_t m_maxParticles = 200;
    float m_accumulator = 0;
    float m_interval = 0;
    float m_emitterX = 0;
    float m_emitterY = 0;
    float m_remaining = -1;
    bool m_timed = false;
    bool m_running = false;
    NodeRect m_emitterBounds;
    NodeRect m_cachedBounds;
    std::vector<Particle> m_live;
    std::vector<Particle> m_free;
};

} // namespace ostrel
