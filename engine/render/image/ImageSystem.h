#pragma once

#include "engine/base/Installed.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace ostrel {

class Image;

// The images of the running game by image id (each image's own id), so that
// the batch stream and the display-list renderer can find the image a command
// names. The map does not own the images: an image adds itself when it is
// made and removes itself before it goes away.
//
// Owned by the runtime context from its start to its stop. Main thread only.
class ImageSystem {
public:
    ImageSystem();
    virtual ~ImageSystem();
    ImageSystem(const ImageSystem&) = delete;
    ImageSystem& operator=(const ImageSystem&) = delete;

    // Nothing to set up; reports success.
    virtual bool start();

    // Lists the image under `id`. An id that is already listed keeps its
    // first image; returns whether `image` was listed.
    bool add(uint32_t id, Image* image);
    // Unlists `image` from `id`. False, changing nothing, when `id` does not
    // list this very image (it was never added, or another image holds the
    // id).
    bool remove(uint32_t id, const Image* image);
    // The image listed under `id`, or null. No ownership passes.
    [[nodiscard]] Image* find(uint32_t id) const;
    [[nodiscard]] size_t size() const { return m_images.size(); }

private:
    std::unordered_map<uint32_t, Image*> m_images;
};

// Where images find the running runtime's image system. The runtime context
// installs itself when it is made and removes itself when it goes. Main
// thread only.
class ImageSystemSource : public Installed<ImageSystemSource> {
public:
    // The image system, or null while the runtime is not started. Not owned.
    [[nodiscard]] virtual ImageSystem* imageSystem() const = 0;

protected:
    ~ImageSystemSource() = default;
};

// The installed source's image system, or null.
[[nodiscard]] inline ImageSystem* currentImageSystem()
{
    ImageSystemSource* source = ImageSystemSource::current();
    return source ? source->imageSystem() : nullptr;
}

// Lists the image in the current runtime's image system; nothing when the
// image is null or no runtime runs. Main thread.
void addToImageSystem(Image* object, uint32_t imageId);
// Unlists the image; when the current runtime's image system does not list it
// under that id, logs "Deleting image FAILED! Image object img is not in the
// cache. img:%p" at ERROR and changes nothing. Main thread.
void removeFromImageSystem(Image* object, uint32_t imageId);

} // namespace ostrel
