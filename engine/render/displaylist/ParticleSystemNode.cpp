#include "engine/render/displaylist/ParticleSystemNode.h"

namespace ostrel {

ParticleSystemNode::ParticleSystemNode()
    : DisplayNode(kParticleNodeKind)
{
}

void ParticleSystemNode::handleCommand(int32_t, std::span<const uint32_t>)
{
}

} // namespace ostrel
