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
    m_changer = VoiceEffectChain::forVoiceChanger(type);
}

void TXAudioEffectManager::setVoiceReverbType(int type)
{
    if (type < 0 || type >= kVoiceReverbTypes)
        type = 0;
    if (type == m_reverbType)
        return;
    m_reverbType = type;
    m_reverb = VoiceEffectChain::forReverb(type);
}

void TXAudioEffectManager::enableVoiceEarMonitor(bool enable)
{
    m_earMonitor = enable;
}

void TXAudioEffectManager::process(int16_t* samples, int count)
{
    if (m_changer)
        m_changer->process(samples, count);
    if (m_reverb)
        m_reverb->process(samples, count);
}

} // namespace vendors::trtc
