/*
 * Holds the voice effects of the captured sound and runs each frame through them. A setter turns
 * an out-of-range type into 0, builds the new chain and swaps it in under m_mutex, which process()
 * holds for a whole frame. A null chain is skipped.
 */
#include "vendors/trtc/TXAudioEffectManager.h"

#include "vendors/trtc/VoiceEffectChain.h"

namespace vendors::trtc {

TXAudioEffectManager::TXAudioEffectManager() = default;
TXAudioEffectManager::~TXAudioEffectManager() = default;

void TXAudioEffectManager::setVoiceChangerType(int type)
{
    if (type < 0 || type >= kVoiceChangerTypes)
        type = 0;
    if (type == m_changerType)
        return;
    m_changerType = type;
    // Made before the lock: building a chain takes longer than a frame may
    // wait.
    std::unique_ptr<VoiceEffectChain> chain = VoiceEffectChain::forVoiceChanger(type);
    std::lock_guard lock(m_mutex);
    // The old chain ends up in `chain`, declared before the lock, so it is destroyed after the
    // mutex is released.
    m_changer.swap(chain);
}

void TXAudioEffectManager::setVoiceReverbType(int type)
{
    if (type < 0 || type >= kVoiceReverbTypes)
        type = 0;
    if (type == m_reverbType)
        return;
    m_reverbType = type;
    std::unique_ptr<VoiceEffectChain> chain = VoiceEffectChain::forReverb(type);
    std::lock_guard lock(m_mutex);
    m_reverb.swap(chain);
}

void TXAudioEffectManager::enableVoiceEarMonitor(bool enable)
{
    m_earMonitor = enable;
}

void TXAudioEffectManager::process(int16_t* samples, int count)
{
    std::lock_guard lock(m_mutex);
    if (m_changer)
        m_changer->process(samples, count);
    if (m_reverb)
        m_reverb->process(samples, count);
}

} // namespace vendors::trtc
