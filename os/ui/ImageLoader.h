#pragma once

#include "os/ui/AnimatedImage.h"
#include "os/ui/Geometry.h"
#include "os/ui/Image.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace ui {

class Button;
class ImageView;
enum class ControlState;

// Sets the pictures of image views and buttons from URLs, in the manner of
// the image loaders platform apps use: a placeholder shows at once; the
// picture comes from the memory cache, else the disk cache, else a GET
// through the URL session; a URL that is missing or fails leaves the
// placeholder in place.
//
// Caches: decoded still pictures stay in memory (least recently used first
// out once they pass kMemoryCacheBytes); the downloaded bytes of every
// picture, animated ones included, are kept on disk in a folder under the
// sandbox's Caches, one file per URL named by the URL's SHA-256, so no part
// of the URL ever becomes a path. Animated pictures (GIF) are not kept in
// memory: their frames are large and they are read back from disk.
//
// A view given a new URL (or a button state given one) drops the load it
// had: its task is cancelled and a late answer is ignored, so a reused cell
// never shows an older row's picture.
//
// Main thread, completions included; disk work and decoding run on a queue
// of the loader's own.
class ImageLoader {
public:
    // Runs on the main queue once the load ends: the picture (an animated
    // picture's first frame), or null when the URL was empty or the load
    // failed. A load replaced by a newer one for the same view or button
    // state, or whose view is gone, never completes.
    using Completion = std::function<void(const std::shared_ptr<const Image>& image)>;

    static constexpr size_t kMemoryCacheBytes = 64 * 1024 * 1024;

    // The loader the SDKs share, with its disk cache in Caches/ImageCache.
    static ImageLoader& shared();
    // Waits until the disk cache writes the shared loader queued so far are
    // done (nothing when it was never made): for a caller about to remove
    // the sandbox home they write into.
    static void finishSharedDiskWork();

    // A loader with its disk cache in the named folder under the sandbox's
    // Caches (the folder is looked up at each load, so it follows the
    // sandbox home).
    explicit ImageLoader(std::string cacheFolderName = "ImageCache");
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // The view shows the placeholder (nothing when null) at once, then the
    // URL's picture; a GIF plays in the view.
    void setImage(ImageView& view, const std::string& url, std::shared_ptr<const Image> placeholder = nullptr,
        Completion completion = {});
    // The button's image for the state: the placeholder (cleared when null) at
    // once, then the URL's picture (an animated picture's first frame).
    void setImage(Button& button, ControlState state, const std::string& url,
        std::shared_ptr<const Image> placeholder = nullptr, Completion completion = {});

    // The memory cache by key (the URL for pictures this loader fetched), for
    // callers that cache decoded pictures of their own.
    std::shared_ptr<const Image> imageFromMemoryCache(const std::string& key) const;
    void storeImageInMemoryCache(std::shared_ptr<const Image> image, const std::string& key);
    void clearMemoryCache();
    // Where the disk cache keeps the URL's bytes.
    std::string diskCachePath(const std::string& url) const;

    // The image drawn aspect-fit (whole, as large as fits, centred) on a clear
    // canvas of `size` points at the image's scale; null for an empty size or
    // image. Main thread.
    static std::shared_ptr<const Image> imageByResizingAspectFit(const std::shared_ptr<const Image>& image, Size size);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace ui
