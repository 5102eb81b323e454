/*
 * Maps a numeric type code to a newly allocated display node. Most codes simply construct their
 * class; the stage goes through createStage, because it must also be installed as the root of the
 * current display list.
 */
#include "engine/render/displaylist/NodeFactory.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/BitmapBatchNode.h"
#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/BoundsCachingContainer.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/MeshNode.h"
#include "engine/render/displaylist/ParticleSystemNode.h"
#include "engine/render/displaylist/SpriteNode.h"
#include "engine/render/displaylist/TextNode.h"

namespace ostrel {

namespace {

DisplayNode* createStage()
{
    DisplayList* list = DisplayList::current();
    // Tested before the stage is allocated, so a refused call leaves nothing to free.
    if (!list) {
        logMessage(kLogWarning, "%s before nrInit", "StageNode");
        return nullptr;
    }
    auto* stage = new StageNode();
    list->setRoot(stage);
    return stage;
}

} // namespace

DisplayNode* createNode(int32_t typeCode)
{
    switch (typeCode) {
    case 0:
        return new ContainerNode();
    case 1:
        return new BitmapNode();
    case 7:
        return new TextNode();
    case 8:
        return new GraphicsNode();
    case 9:
        return new SpriteNode();
    case 10:
        return new ParticleSystemNode();
    case 11:
        return new BitmapBatchNode();
    case 12:
        return new MeshNode();
    case 13:
        return createStage();
    case 14:
        return new BoundsCachingContainer();
    // Codes 2 to 6 have no case and end here with negative and larger ones. Callers must handle
    // the null; NrNode, for one, then reports −1.
    default:
        logMessage(kLogError, "create unknown type(%d) node", typeCode);
        return nullptr;
    }
}

} // namespace ostrel
