/*
 * Fills image views and button states with pictures from URLs, looking first in memory, then on
 * disk, then on the network. Each load is recorded under its target with a generation number, and
 * an answer counts only while that record still stands, so a newer request for the same target
 * silently replaces the older one. File access and decoding run on one serial queue, and results
 * return to the main thread, where the records and the memory cache live. A downloaded picture is
 * written to disk once it decodes; still pictures also enter the memory cache when their load
 * finishes. The last function is separate: it redraws an image to fit a given size.
 */
#include "os/ui/ImageLoader.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/UrlDataTask.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Surface.h"

#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

namespace {

// A picture as decoded: a still one, or an animated one with its first frame
// as `image`. Both null when the bytes held no picture.
struct Loaded {
    std::shared_ptr<const Image> image;
    std::shared_ptr<const AnimatedImage> animated;
};

Loaded decode(const std::string& bytes)
{
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    // Tested first because the still decoder would also accept a GIF and keep only its first
    // frame. A GIF that fails here gives no picture at all, not a still one.
    if (AnimatedImage::isGIFData(data)) {
        std::shared_ptr<const AnimatedImage> animated = AnimatedImage::animatedImageWithGIFData(data);
        if (!animated)
            return {};
        return { animated->posterImage(), animated };
    }
    return { Image::imageWithData(data), nullptr };
}

// Counts the decoded pixels, not the file: 100 × 100 pixels cost 40,000 bytes. The Cairo surface
// an image may make for drawing is not included.
size_t costOf(const Image& image)
{
    return image.rgba().size();
}

// Decoded pictures by key, the least recently used dropped first once their
// pixels pass the limit. The newest picture always stays.
class MemoryCache {
public:
    std::shared_ptr<const Image> get(const std::string& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        // Marks the entry as most recently used. Splicing relinks the node without copying it, so
        // the iterator in the index stays valid.
        m_order.splice(m_order.end(), m_order, found->second);
        return found->second->second;
    }

    // The image must not be null, since its cost is read here.
    void put(const std::string& key, std::shared_ptr<const Image> image)
    {
        // An old picture under the same key goes first, so its bytes are not counted twice and no
        // list entry is left without an index.
        remove(key);
        m_bytes += costOf(*image);
        m_order.emplace_back(key, std::move(image));
        m_index[key] = std::prev(m_order.end());
        while (m_bytes > ImageLoader::kMemoryCacheBytes && m_order.size() > 1)
            remove(m_order.front().first);
    }

    void clear()
    {
        m_order.clear();
        m_index.clear();
        m_bytes = 0;
    }

private:
    using Entries = std::list<std::pair<std::string, std::shared_ptr<const Image>>>;

    void remove(const std::string& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_bytes -= costOf(*found->second->second);
        m_order.erase(found->second);
        // Erased through the iterator, not by key: when put evicts, key refers to the string
        // inside the list entry just destroyed.
        m_index.erase(found);
    }

    Entries m_order; // least recently used first
    // Points into m_order; both must change together, and m_bytes with them.
    std::unordered_map<std::string, Entries::iterator> m_index;
    size_t m_bytes = 0;
};

// A view, or a button's state, that a load fills (state -1 for image views).
using TargetKey = std::pair<const View*, int>;
using Apply = std::function<void(View& view, const Loaded& loaded)>;

} // namespace

// Everything a load reaches from other queues. Blocks hold it weakly, so a
// loader that goes away drops its loads' late answers. Main thread, except
// the disk queue, which only reads and writes files.
struct ImageLoader::State : std::enable_shared_from_this<ImageLoader::State> {
    struct Load {
        // Tells this load's answers from those of earlier loads for the same target.
        uint64_t generation = 0;
        // Weak, so a load does not keep its view alive.
        std::weak_ptr<View> view;
        std::string url;
        Apply apply;
        Completion completion;
        // Null until the disk has failed to answer and the download starts.
        std::shared_ptr<foundation::UrlSessionTask> task;
    };

    void begin(TargetKey key, View& view, const std::string& url, Apply apply, Completion completion);
    void diskAnswered(TargetKey key, uint64_t generation, Loaded loaded);
    void networkAnswered(TargetKey key, uint64_t generation, const foundation::UrlDataResult& result);
    void finish(TargetKey key, uint64_t generation, const Loaded& loaded);
    void drop(TargetKey key);
    Load* current(TargetKey key, uint64_t generation);
    std::string diskPath(const std::string& url) const;

    std::string folderName;
    // At most one load per target. The raw view pointer in the key serves only as identity and is
    // not dereferenced; the view is reached through the load's weak pointer.
    std::map<TargetKey, Load> loads;
    uint64_t nextGeneration = 0;
    MemoryCache memory;
    // Last, so that it is joined before the rest goes.
    std::unique_ptr<foundation::SerialQueue> disk = std::make_unique<foundation::SerialQueue>("ui.image-loader");
};

void ImageLoader::State::begin(TargetKey key, View& view, const std::string& url, Apply apply, Completion completion)
{
    // Done even for an empty URL or a memory hit, so a slower earlier load cannot overwrite the
    // new state. The dropped load's completion is not called.
    drop(key);
    if (url.empty()) {
        // Posted rather than called, so that the completion does not run inside the caller's
        // setImage.
        if (completion)
            foundation::dispatchMainAsync([completion] { completion(nullptr); });
        return;
    }
    // A hit is applied before this call returns, with no record made. The cache holds only still
    // pictures, so animated is null.
    if (std::shared_ptr<const Image> image = memory.get(url)) {
        apply(view, { image, nullptr });
        if (completion)
            foundation::dispatchMainAsync([completion, image] { completion(image); });
        return;
    }
    const uint64_t generation = ++nextGeneration;
    // The view must be owned by a shared_ptr; otherwise the weak pointer is empty and finish stops
    // before applying anything.
    loads[key] = Load { generation, view.weak_from_this(), url, std::move(apply), std::move(completion), nullptr };
    // The path is worked out here on the main thread and the block gets copies, so it touches none
    // of the state from the disk queue.
    disk->async([weak = weak_from_this(), key, generation, path = diskPath(url)] {
        foundation::FileError error;
        const std::optional<std::string> bytes = foundation::readFileContents(path, error);
        Loaded loaded = bytes ? decode(*bytes) : Loaded {};
        foundation::dispatchMainAsync([weak, key, generation, loaded = std::move(loaded)] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->diskAnswered(key, generation, loaded);
        });
    });
}

void ImageLoader::State::diskAnswered(TargetKey key, uint64_t generation, Loaded loaded)
{
    Load* load = current(key, generation);
    if (!load)
        return;
    // Without a picture, whether the file is missing, unreadable or no longer decodes, the load
    // goes on to the network, and a good download replaces the file.
    if (loaded.image) {
        finish(key, generation, loaded);
        return;
    }
    foundation::UrlRequest request;
    request.url = load->url;
    // Kept in the record so that drop and the loader's destructor can cancel it.
    load->task = foundation::startDataTask(std::move(request),
        [weak = weak_from_this(), key, generation](const foundation::UrlDataResult& result) {
            if (const std::shared_ptr<State> state = weak.lock())
                state->networkAnswered(key, generation, result);
        });
}

void ImageLoader::State::networkAnswered(TargetKey key, uint64_t generation, const foundation::UrlDataResult& result)
{
    const Load* load = current(key, generation);
    if (!load)
        return;
    // No response gives status 0, which falls outside 200 to 299 and so counts as a failure.
    const long status = result.response ? result.response->statusCode : 0;
    if (result.error || status < 200 || status > 299 || result.data.empty()) {
        finish(key, generation, {});
        return;
    }
    // Decoding and the disk write run off the main thread; only bytes that
    // decode are kept, so the disk cache never holds an error page.
    disk->async([weak = weak_from_this(), key, generation, data = result.data, path = diskPath(load->url)] {
        Loaded loaded = decode(data);
        if (loaded.image) {
            // A failure to make the folder needs no handling of its own, because the write then
            // fails and is logged.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
            foundation::FileError error;
            // A failed write does not fail the load: the decoded picture is still delivered, and
            // only the disk copy is lacking.
            if (!foundation::writeFileAtomically(path, data, error))
                foundation::systemLog("ImageLoader: cannot keep a picture on disk: " + error.message);
        }
        foundation::dispatchMainAsync([weak, key, generation, loaded = std::move(loaded)] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->finish(key, generation, loaded);
        });
    });
}

void ImageLoader::State::finish(TargetKey key, uint64_t generation, const Loaded& loaded)
{
    if (!current(key, generation))
        return;
    // The record is moved out and erased before any callback runs. A callback may start a new load
    // for the same target, and erasing afterwards would remove that new record.
    Load load = std::move(loads[key]);
    loads.erase(key);
    const std::shared_ptr<View> view = load.view.lock();
    // When the view is gone the picture is not put in memory and the completion is not called.
    if (!view)
        return;
    if (loaded.image) {
        // Animated pictures stay out of the memory cache, which keeps only stills; a later hit
        // would show a frozen first frame. They are read from disk again instead.
        if (!loaded.animated)
            memory.put(load.url, loaded.image);
        load.apply(*view, loaded);
    }
    // Called with null on failure, in which case apply has not run and the placeholder stays.
    if (load.completion)
        load.completion(loaded.image);
}

void ImageLoader::State::drop(TargetKey key)
{
    const auto found = loads.find(key);
    if (found == loads.end())
        return;
    // Only the download is cancelled. Work already on the disk queue runs on, and its answer is
    // discarded by the generation check.
    if (found->second.task)
        found->second.task->cancel();
    loads.erase(found);
}

// If a target's load 5 was replaced by load 6, an answer carrying 5 gets null here. The pointer is
// valid only until the record is erased.
ImageLoader::State::Load* ImageLoader::State::current(TargetKey key, uint64_t generation)
{
    const auto found = loads.find(key);
    return found != loads.end() && found->second.generation == generation ? &found->second : nullptr;
}

std::string ImageLoader::State::diskPath(const std::string& url) const
{
    // The hash turns a URL of any length, slashes included, into a 64-character file name. URLs
    // that differ only in their query get separate files.
    return foundation::cachesDirectory() + "/" + folderName + "/" + foundation::sha256HexLower(url.data(), url.size());
}

namespace {

// Made on first use; main thread only, like the loader.
ImageLoader* g_sharedLoader = nullptr;

} // namespace

ImageLoader& ImageLoader::shared()
{
    // Lives as long as the process, like the SDKs that use it.
    if (!g_sharedLoader)
        g_sharedLoader = new ImageLoader();
    return *g_sharedLoader;
}

// Waits with an empty block, which the serial queue runs after those queued before it. Answers
// these posted to the main thread may still be pending. Does not create the shared loader if there
// is none.
void ImageLoader::finishSharedDiskWork()
{
    if (g_sharedLoader)
        g_sharedLoader->m_state->disk->sync([] {});
}

ImageLoader::ImageLoader(std::string cacheFolderName)
    : m_state(std::make_shared<State>())
{
    m_state->folderName = std::move(cacheFolderName);
}

// Cancels running downloads without calling their completions; blocks that run later find the weak
// state pointer expired.
ImageLoader::~ImageLoader()
{
    for (auto& [key, load] : m_state->loads) {
        if (load.task)
            load.task->cancel();
    }
}

void ImageLoader::setImage(ImageView& view, const std::string& url, std::shared_ptr<const Image> placeholder,
    Completion completion)
{
    // Must come before begin, which may apply a cached picture at once; the other order would
    // cover it with the placeholder.
    view.setImage(std::move(placeholder));
    m_state->begin({ &view, -1 }, view, url,
        [](View& target, const Loaded& loaded) {
            // The cast holds because the view recorded with this block is the ImageView passed
            // above.
            auto& imageView = static_cast<ImageView&>(target);
            imageView.setImage(loaded.image);
            if (loaded.animated)
                imageView.setAnimatedImage(loaded.animated);
        },
        std::move(completion));
}

void ImageLoader::setImage(Button& button, ControlState state, const std::string& url,
    std::shared_ptr<const Image> placeholder, Completion completion)
{
    // An empty image clears the state's image.
    static const Image kNoImage(0, 0, {}, 1);
    button.setImage(placeholder ? *placeholder : kNoImage, state);
    // The state is part of the key, so one button can load a picture for each state independently.
    // Only the still image is used, so a GIF shows its first frame. The image is not null here,
    // since apply runs only with a picture.
    m_state->begin({ &button, static_cast<int>(state) }, button, url,
        [state](View& target, const Loaded& loaded) { static_cast<Button&>(target).setImage(*loaded.image, state); },
        std::move(completion));
}

// A lookup counts as a use and delays the picture's eviction. Keys share one space with the URLs
// of loads, so a picture stored under a URL also answers setImage for it.
std::shared_ptr<const Image> ImageLoader::imageFromMemoryCache(const std::string& key) const
{
    return m_state->memory.get(key);
}

void ImageLoader::storeImageInMemoryCache(std::shared_ptr<const Image> image, const std::string& key)
{
    if (image)
        m_state->memory.put(key, std::move(image));
}

void ImageLoader::clearMemoryCache()
{
    // Files on disk and loads under way are left alone.
    m_state->memory.clear();
}

std::string ImageLoader::diskCachePath(const std::string& url) const
{
    return m_state->diskPath(url);
}

std::shared_ptr<const Image> ImageLoader::imageByResizingAspectFit(const std::shared_ptr<const Image>& image, Size size)
{
    // The negated comparisons also refuse NaN.
    if (!image || !(size.width > 0) || !(size.height > 0))
        return nullptr;
    const double scale = image->scale();
    if (size.width * scale > Surface::kMaxDimension || size.height * scale > Surface::kMaxDimension)
        return nullptr;
    // The surface covers the whole requested size, not just the fitted picture, and keeps the
    // image's scale: 50.5 points at scale 2 make 101 pixels.
    Surface surface(static_cast<int>(std::ceil(size.width * scale)), static_cast<int>(std::ceil(size.height * scale)));
    const CairoPtr cr = surface.createContext();
    if (!cr)
        return nullptr;
    // The image view's own fitting draws it, so the result matches what an
    // aspect-fit view of that size shows.
    ImageView view(Rect(0, 0, size.width, size.height));
    view.setContentMode(ContentMode::ScaleAspectFit);
    view.setImage(image);
    // The view draws in points, so the context is scaled to fill the surface's pixels.
    cairo_scale(cr.get(), scale, scale);
    view.draw(cr.get(), view.bounds());
    cairo_surface_flush(surface.cairoSurface());
    // Converted back to straight alpha, the form in which Image stores its pixels.
    RgbaBuffer pixels = surface.toRgba(AlphaFormat::Straight);
    return Image::imageWithPixels(pixels.width, pixels.height, std::move(pixels.bytes), scale);
}

} // namespace ui
