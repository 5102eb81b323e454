/*
 * Simulates a particle emitter that a script configures and starts by command. Settings arrive as
 * key and value pairs and stay in one float table, from which the emission interval, the limits
 * and each new particle's random values are derived. Once started, the node is called back with
 * the elapsed milliseconds: it emits what is due, then retires old particles and advances the
 * rest. When the duration is used up and no particle lives, it unregisters itself and calls the
 * script's oncomplete. The callback holds a bare pointer to the node, so it must be removed before
 * the node goes away.
 */
#include "engine/render/displaylist/ParticleSystemNode.h"

#include "engine/render/displaylist/NrNode.h"
#include "engine/render/displaylist/UpdateCallbackList.h"
#include "engine/script/ScriptValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace ostrel {

namespace {

// A uniform draw in −1..1 from the C library's generator, so that a seeded
// generator repeats a run.
float randomSpread()
{
    // 0 gives -1 and 2147483647 gives 1, so the full range needs a RAND_MAX of that size.
    return static_cast<float>(static_cast<double>(std::rand()) / 2147483647.0 * 2 - 1);
}

// The integer part of a float, 0 for values no int32 holds.
int32_t toInt(float value)
{
    // Negated so that NaN, which fails both comparisons, also gives 0. Casting such values would
    // be undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

} // namespace

ParticleSystemNode::ParticleSystemNode()
    : DisplayNode(kParticleNodeKind)
{
}

ParticleSystemNode::~ParticleSystemNode() = default;

void ParticleSystemNode::beforeDestroy()
{
    UpdateCallbackList::shared().remove(this);
    m_running = false;
    m_live.clear();
    m_free.clear();
}

// Needs at least one argument. For 903 the first word says whether to clear the particles; for
// other commands it is skipped, and the rest are the bits of floats forming key and value pairs.
// 904 configures before it starts, because start needs a valid interval.
void ParticleSystemNode::handleCommand(int32_t command, std::span<const uint32_t> arguments)
{
    if (command == 903) {
        stop(static_cast<int32_t>(arguments[0]) == 1);
        return;
    }
    std::vector<float> values;
    values.reserve(arguments.size() - 1);
    for (uint32_t word : arguments.subspan(1))
        values.push_back(std::bit_cast<float>(word));
    configure(values);
    if (command == 904)
        start();
}

void ParticleSystemNode::configure(std::span<const float> pairs)
{
    // Pairs with a key outside the table are skipped, and so is a last key without a value.
    // Settings not named keep their earlier value.
    for (size_t at = 0; at + 1 < pairs.size(); at += 2) {
        const float key = pairs[at];
        const float value = pairs[at + 1];
        if (!(key >= 0 && key < static_cast<float>(kConfigCount)))
            continue;
        const auto index = static_cast<size_t>(key);
        m_config[index] = value;
        if (index == kDuration) {
            m_remaining = value;
            // A duration of -1 means no time limit. m_remaining then stays at -1, so update emits
            // without end and its completion test does not hold.
            m_timed = std::fabs(value + 1) > 1e-7f;
        } else if (index == kBlendMode) {
            m_config[index] = static_cast<float>(toInt(value));
        }
    }
    m_emitterX = m_config[kEmitterX];
    m_emitterY = m_config[kEmitterY];
    // Milliseconds between particles: a life time of 1000 and a maximum of 50 give 20. A maximum
    // of 0 gives no finite number, which emitUntilDue catches.
    m_interval = m_config[kLifeTime] / m_config[kMaxParticles];
    m_maxParticles = std::min(toInt(m_config[kMaxParticles]), kParticleLimit);
    if (m_config[kBoundsWidth] > 0 && m_config[kBoundsHeight] > 0) {
        m_emitterBounds = { m_config[kBoundsX], m_config[kBoundsY], m_config[kBoundsWidth], m_config[kBoundsHeight] };
        // The emitter bounds also clip the drawing: the renderer's drawChild tests this rectangle.
        setMaskRect(m_emitterBounds);
    }
    // Comes last because new particles read the emitter position, and the count is held by the
    // maximum, both set above.
    if (m_config[kEmitAtOnce] > 0) {
        const int32_t count = toInt(m_config[kEmitAtOnce]);
        for (int32_t emitted = 0; emitted < count && liveCount() < m_maxParticles; ++emitted)
            emitParticle();
    }
}

void ParticleSystemNode::emitParticle()
{
    if (m_free.empty()) {
        m_live.emplace_back();
    } else {
        m_live.push_back(Particle {});
        m_free.pop_back();
    }
    initParticle(m_live.back());
}

// Draws each property as a base value plus or minus a random share of its spread. The rates of
// change are per millisecond of life. A size going from 20 to 60 over 1000 ms with a 40 wide
// texture starts at scale 0.5 and grows by 0.001 per ms, to 1.5.
void ParticleSystemNode::initParticle(Particle& p)
{
    const auto& c = m_config;
    p.life = std::max(c[10] + c[11] * randomSpread(), 0.0f);
    p.age = 0;
    // Leaves before the divisions by life below. With age and life both 0, the next
    // retireAndAdvance removes the particle.
    if (p.life <= 0)
        return;
    p.x = m_emitterX + c[4] * randomSpread();
    p.y = m_emitterY + c[5] * randomSpread();
    p.startX = m_emitterX;
    p.startY = m_emitterY;
    const float angle = (c[12] + c[13] * randomSpread()) * kRadiansPerDegree;
    const float speed = c[8] + c[9] * randomSpread();
    p.velocityX = std::cos(angle) * speed;
    p.velocityY = std::sin(angle) * speed;
    p.radialAcceleration = c[22] + c[23] * randomSpread();
    p.tangentialAcceleration = c[24] + c[25] * randomSpread();
    const float startSize = std::max(c[14] + c[15] * randomSpread(), 0.1f);
    const float endSize = std::max(c[16] + c[17] * randomSpread(), 0.1f);
    const float textureWidth = m_frame.textureWidth;
    p.scale = startSize / textureWidth;
    p.scaleDelta = (endSize - startSize) / p.life / textureWidth;
    p.rotation = c[18] + c[19] * randomSpread();
    p.rotationDelta = ((c[20] + c[21] * randomSpread()) - p.rotation) / p.life;
    p.alpha = c[26] + c[27] * randomSpread();
    p.alphaDelta = ((c[28] + c[29] * randomSpread()) - p.alpha) / p.life;
    p.blendMode = static_cast<int32_t>(c[kBlendMode]);
    // The blend mode takes effect on the whole node, not on single particles.
    setBlendMode(p.blendMode);
}

void ParticleSystemNode::advanceParticle(Particle& p, float elapsedMilliseconds) const
{
    const float t = elapsedMilliseconds / 1000;
    const float dx = p.x - p.startX;
    const float dy = p.y - p.startY;
    // The lower bound avoids a division by zero for a particle that sits right on the emitter.
    const float distance = std::max(std::sqrt(dx * dx + dy * dy), 0.01f);
    const float nx = dx / distance;
    const float ny = dy / distance;
    // Radial acceleration acts along the line from the emitter, tangential acceleration at a right
    // angle to it. Velocity is updated first, and the new velocity then moves the position.
    const float ax = m_config[6] + p.radialAcceleration * nx - p.tangentialAcceleration * ny;
    const float ay = m_config[7] + p.radialAcceleration * ny + p.tangentialAcceleration * nx;
    p.velocityX += t * ax;
    p.velocityY += t * ay;
    p.x += t * p.velocityX;
    p.y += t * p.velocityY;
    // t is in seconds and the rates are per millisecond, hence the factor 1000.
    p.scale = std::max(p.scale + t * p.scaleDelta * 1000, 0.0f);
    p.rotation += t * p.rotationDelta * 1000;
    p.alpha += t * p.alphaDelta * 1000;
}

// Emits one particle per emission interval that has come due. At the
// maximum the due intervals are dropped in one step, and an interval that
// is not a positive finite number emits nothing: either way the loop ends.
void ParticleSystemNode::emitUntilDue(float elapsedMilliseconds)
{
    if (!(m_interval > 0) || !std::isfinite(m_interval)) {
        m_accumulator = 0;
        return;
    }
    m_accumulator += elapsedMilliseconds;
    // With an interval of 20 and 50 ms accumulated, the value goes 50, 30, 10, -10: three
    // particles, and the next is due once more than 10 ms have passed. At the maximum, ceil(50 /
    // 20) * 20 = 60 is taken off at once and leaves the same -10.
    while (m_accumulator > 0) {
        if (liveCount() >= m_maxParticles) {
            m_accumulator -= std::ceil(m_accumulator / m_interval) * m_interval;
            break;
        }
        emitParticle();
        m_accumulator -= m_interval;
    }
}

// Advances the particles that still live and moves the others to the free
// list, keeping the order of the live ones.
void ParticleSystemNode::retireAndAdvance(float elapsedMilliseconds)
{
    size_t kept = 0;
    for (size_t index = 0; index < m_live.size(); ++index) {
        Particle& particle = m_live[index];
        // Age is tested before it grows, so a particle that passes its life in this call is kept
        // until the next one.
        if (particle.age < particle.life) {
            advanceParticle(particle, elapsedMilliseconds);
            particle.age += elapsedMilliseconds;
            if (kept != index)
                m_live[kept] = particle;
            ++kept;
        } else {
            m_free.push_back(Particle {});
        }
    }
    m_live.resize(kept);
}

void ParticleSystemNode::update(float elapsedMilliseconds)
{
    if (!m_running)
        return;
    if (!m_timed || m_remaining > 0) {
        emitUntilDue(elapsedMilliseconds);
        if (m_remaining > 0)
            m_remaining = std::max(m_remaining - elapsedMilliseconds, 0.0f);
    }
    retireAndAdvance(elapsedMilliseconds);
    // Waits for the last particle to retire after emission has ended. A system without a time
    // limit has -1 remaining and does not get here.
    if (m_live.empty() && std::fabs(m_remaining) <= 1e-7f) {
        // The system is finished before the script hears of it: the handler
        // may delete this node, so nothing of it is touched afterwards.
        m_running = false;
        UpdateCallbackList::shared().remove(this);
        if (NrNode* object = scriptObject())
            object->callMethod(ScriptValueType::Undefined, "oncomplete", 0, nullptr);
    }
}

// Does nothing when already running, so the callback is not registered twice, or when the interval
// is zero, negative or NaN.
void ParticleSystemNode::start()
{
    if (m_running || !(m_interval > 0))
        return;
    m_running = true;
    UpdateCallbackList::shared().add(this, [this](float elapsed) { update(elapsed); });
}

// Ends the run without calling oncomplete. Particles that are not cleared stay in place, since no
// update moves them any more.
void ParticleSystemNode::stop(bool clearParticles)
{
    m_remaining = 0;
    if (clearParticles) {
        m_live.clear();
        m_free.clear();
        setMaskRect({});
    }
    UpdateCallbackList::shared().remove(this);
    m_running = false;
}

// The upright box around one particle, with a margin of 1 on each side. A 10 by 10 particle at
// (50, 50) with scale 1 and no rotation reaches from 45 to 55, so the box starts at 44 and is 12
// wide.
NodeRect ParticleSystemNode::particleBox(const Particle& p, int32_t width, int32_t height) const
{
    NodeMatrix m { p.scale, 0, 0, p.scale, 0, 0 };
    if (toInt(p.rotation) % 360 != 0) {
        const float angle = p.rotation * kRadiansPerDegree;
        const float cosine = std::cos(angle);
        const float sine = std::sin(angle);
        m = { p.scale * cosine, p.scale * sine, -p.scale * sine, p.scale * cosine, 0, 0 };
    }
    m.tx = p.x;
    m.ty = p.y;
    const auto halfWidth = static_cast<float>(width / 2);
    const auto halfHeight = static_cast<float>(height / 2);
    m.tx -= m.a * halfWidth + m.c * halfHeight;
    m.ty -= m.b * halfWidth + m.d * halfHeight;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    const float corners[4][2] = { { 0, 0 }, { static_cast<float>(width), 0 }, { 0, static_cast<float>(height) },
        { static_cast<float>(width), static_cast<float>(height) } };
    for (int corner = 0; corner < 4; ++corner) {
        float x = 0, y = 0;
        m.map(corners[corner][0], corners[corner][1], x, y);
        minX = corner == 0 ? x : std::min(minX, x);
        minY = corner == 0 ? y : std::min(minY, y);
        maxX = corner == 0 ? x : std::max(maxX, x);
        maxY = corner == 0 ? y : std::max(maxY, y);
    }
    return { minX - 1, minY - 1, maxX - minX + 2, maxY - minY + 2 };
}

// Fixed emitter bounds win over measured ones. Otherwise the boxes of the live particles are
// joined and remembered.
NodeRect ParticleSystemNode::measureContentBounds()
{
    if (m_emitterBounds.width > 0 && m_emitterBounds.height > 0)
        return m_emitterBounds;
    if (!m_live.empty() && bitmapData()) {
        const auto width = toInt(std::ceil(m_frame.bitmapWidth));
        const auto height = toInt(std::ceil(m_frame.bitmapHeight));
        NodeRect bounds = particleBox(m_live.front(), width, height);
        for (size_t index = 1; index < m_live.size(); ++index)
            bounds = unionRect(bounds, particleBox(m_live[index], width, height));
        m_cachedBounds = bounds;
        return bounds;
    }
    // With no particles left, the last measured box is returned one more time and cleared by the
    // exchange, so a second call gives an empty rectangle.
    if (m_cachedBounds.width > 0 && m_cachedBounds.height > 0)
        return std::exchange(m_cachedBounds, NodeRect {});
    return {};
}

} // namespace ostrel
