#include "engine/render/image/ImageSystem.h"

#include "engine/base/Log.h"

namespace ostrel {

ImageSystem::ImageSystem()
{
    m_images.max_load_factor(1.0f);
}

ImageSystem::~ImageSystem() = default;

bool ImageSystem::start()
{
    return true;
}

bool ImageSystem::add(uint32_t id, Image* image)
{
    return m_images.try_emplace(id, image).second;
}

bool ImageSystem::remove(uint32_t id, const Image* image)
{
    const auto it = m_images.find(id);
    // Only the image listed under the id may unlist it: a second image that
    // shares the id (and was never listed) must not take the first one's
    // entry with it.
    if (it == m_images.end() || it->second != image)
        return false;
    m_images.erase(it);
    return true;
}

Image* ImageSystem::find(uint32_t id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? nullptr : it->second;
}

void addToImageSystem(Image* object, uint32_t imageId)
{
    ImageSystem* images = currentImageSystem();
    if (!object || !images)
        return;
    images->add(imageId, object);
}

void removeFromImageSystem(Image* object, uint32_t imageId)
{
    ImageSystem* images = currentImageSystem();
    if (!images || !images->remove(imageId, object))
        logMessage(kLogError, "Deleting image FAILED! Image object img is not in the cache. img:%p", static_cast<void*>(object));
}

} // namespace ostrel
