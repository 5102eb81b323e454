/*
 * Loads pictures through ImageLoader from an HTTP server on the loopback interface, and checks
 * what views and buttons show, what is cached and how often the server was asked. The fixture
 * writes a small site into a temporary folder, serves it through a host that counts requests, and
 * keeps the caches under the same folder. Completions are awaited by running the main run loop
 * until a flag is set. The clock is manual, so a GIF changes frame only when a test advances it.
 * The resize test at the end needs none of this.
 */
#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Surface.h"
#include "os/ui/Window.h"

#include "ImageTestSupport.h"
#include "UiTestSupport.h"
#include "tools/standin-server/ResourceHost.h"
#include "tools/standin-server/RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Long enough never to matter on a loaded machine; only a hang reaches it.
constexpr auto kPatience = 30s;

using test::kRed;
using test::kBlue;
using test::kGreen;

// The resource host, counting the requests for each path it is asked for.
class CountingHost final : public standin::Service {
public:
    // Keeps references to the counts and the mutex, so both must outlive this host, which the
    // router owns.
    CountingHost(standin::ResourceRoot root, std::map<std::string, int>& counts, std::mutex& mutex)
        : m_host(std::move(root), "no-cache")
        , m_counts(counts)
        , m_mutex(mutex)
    {
    }

    standin::Response handle(const standin::Request& request, std::string_view subPath) override
    {
        {
            // The handler and the test's own reads share the map, hence the lock. It is released
            // before the file is served, so reading a count never waits for a response. Counting
            // comes first, so a request for a missing file counts too.
            std::lock_guard lock(m_mutex);
            ++m_counts[std::string(subPath)];
        }
        return m_host.handle(request, subPath);
    }

private:
    standin::ResourceHost m_host;
    std::map<std::string, int>& m_counts;
    std::mutex& m_mutex;
};

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock and the home directory are process-wide, so they are set before a test creates
        // its loader, and TearDown puts them back.
        foundation::setClock(&clock);
        // Keeps the caches in this test's own folder. A picture cached by another test would
        // otherwise answer in place of the server and spoil the request counts.
        foundation::setHomeDirectory((folder.path() / "home").string());
        // writePng also creates the site folder, so it has to run before the files below are
        // opened in it and before the resource root is made.
        writePng("red.png", kRed);
        writePng("blue.png", kBlue);
        const std::vector<uint8_t> gif = test::tinyGif({ 10, 10 }, 0);
        std::ofstream(folder.path() / "site/ring.gif", std::ios::binary)
            .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
        // The server delivers this file like the others, but it does not decode as an image: a
        // failure after a successful download.
        std::ofstream(folder.path() / "site/notes.txt") << "not a picture";

        std::error_code ec;
        standin::ResourceRoot root(folder.path() / "site", ec);
        ASSERT_FALSE(ec) << ec.message();
        standin::Router router;
        ASSERT_TRUE(router.mount("/", std::make_unique<CountingHost>(std::move(root), counts, countsMutex)));
        server = std::make_unique<standin::test::RunningServer>(std::move(router));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // server without checking it again.
        ASSERT_TRUE(server->listening());
    }
    void TearDown() override
    {
        // The server goes first, while the counts its host writes to are still there. The global
        // clock is a pointer to a member of this fixture and must be replaced before that member
        // is destroyed.
        server.reset();
        foundation::setHomeDirectory("");
        foundation::setClock(nullptr);
    }

    void writePng(const std::string& name, const Color& color)
    {
        fs::create_directories(folder.path() / "site");
        // The button test recognises the server's picture by this width of 4 pixels.
        Surface surface(4, 4);
        const CairoPtr cr = surface.createContext();
        cairo_set_source_rgba(cr.get(), color.red, color.green, color.blue, color.alpha);
        cairo_paint(cr.get());
        ASSERT_TRUE(surface.writePNG((folder.path() / "site" / name).string()));
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server->port()) + "/" + path;
    }

    int requests(const std::string& path)
    {
        // Looking up a path that was never requested inserts it with a count of 0, which is why
        // this method is not const.
        std::lock_guard lock(countsMutex);
        return counts[path];
    }

    // Loads the URL into a new view of the window and waits for the
    // completion; returns the view.
    std::shared_ptr<ImageView> load(ImageLoader& loader, const std::string& address,
        std::shared_ptr<const Image> placeholder = nullptr, std::shared_ptr<const Image>* loaded = nullptr)
    {
        auto view = std::make_shared<ImageView>(Rect(10, 10, 20, 20));
        window->addSubview(view);
        bool done = false;
        // The completion writes to locals of this method, so the method waits for it before
        // returning. It is called with a null image when a load fails, so failing addresses end
        // the wait as well.
        loader.setImage(*view, address, std::move(placeholder), [&](const std::shared_ptr<const Image>& image) {
            done = true;
            if (loaded)
                *loaded = image;
        });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }, kPatience)) << address;
        return view;
    }

    Color centreOf(const View& view)
    {
        // The view is a direct subview of the window, so its frame is already in window
        // coordinates. The snapshot has scale 1, so points are pixels: a view at (10, 10) of size
        // 20 × 20 is read at (20, 20).
        const Rect frame = view.frame();
        return test::snapshotColorAt(*window, folder.file("snapshot.png"), static_cast<int>(frame.midX()),
            static_cast<int>(frame.midY()));
    }

    static std::shared_ptr<const Image> solid(const Color& color) { return Image::imageWithColor(color, { 2, 2 }); }

    foundation::ManualClock clock;
    test::TempFolder folder;
    std::map<std::string, int> counts;
    std::mutex countsMutex;
    // Declared after the counts and the mutex, so it is destroyed before them even without the
    // reset in TearDown.
    std::unique_ptr<standin::test::RunningServer> server;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 40, 40));
};

TEST_F(ImageLoaderTest, PngFromTheServerShowsAndIsFetchedOnceAcrossViewsAndRestarts)
{
    std::shared_ptr<const Image> loaded;
    {
        // The block ends this loader's life before the restarted one is made, so the later load
        // cannot be served by this object.
        ImageLoader loader("Pictures");
        auto first = load(loader, url("red.png"), solid(kGreen), &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(first->image(), loaded);
        EXPECT_TRUE(test::colorNear(centreOf(*first), kRed));
        EXPECT_EQ(requests("red.png"), 1);

        // A second view of the URL is filled from memory at once.
        auto second = std::make_shared<ImageView>();
        // The run loop does not turn between this call and the check, so the image must be set
        // within the call itself and the placeholder must not remain.
        loader.setImage(*second, url("red.png"), solid(kGreen));
        EXPECT_EQ(second->image(), loaded);
    }
    // The disk file is named by a digest of the URL, never by its path.
    const fs::path cached = ImageLoader("Pictures").diskCachePath(url("red.png"));
    EXPECT_TRUE(fs::exists(cached));
    EXPECT_EQ(cached.parent_path(), fs::path(foundation::cachesDirectory()) / "Pictures");
    EXPECT_EQ(cached.filename().string().size(), 64u);

    // After a restart with the same Caches, the disk cache answers.
    ImageLoader restarted("Pictures");
    auto third = load(restarted, url("red.png"), solid(kGreen), &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(test::colorNear(centreOf(*third), kRed));
    EXPECT_EQ(requests("red.png"), 1);
}

TEST_F(ImageLoaderTest, FailingUrlsKeepThePlaceholder)
{
    ImageLoader loader("Pictures");
    // The rows fail at different stages: no address, a file the server lacks, bytes that are no
    // image, a port where no server is expected, and text that is not a URL.
    const std::string rows[] = {
        "",
        url("missing.png"),
        url("notes.txt"),
        "http://127.0.0.1:1/red.png",
        "not a url",
    };
    for (const std::string& address : rows) {
        SCOPED_TRACE(address);
        // Starts with an image, so finding it null afterwards proves that the completion reported
        // the failure.
        std::shared_ptr<const Image> loaded = solid(kBlue);
        const std::shared_ptr<const Image> placeholder = solid(kGreen);
        auto view = load(loader, address, placeholder, &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_TRUE(test::colorNear(centreOf(*view), kGreen));
        EXPECT_FALSE(fs::exists(loader.diskCachePath(address))) << "nothing is kept of a failure";
    }
}

TEST_F(ImageLoaderTest, ANewUrlForTheViewDropsTheOlderLoad)
{
    ImageLoader loader("Pictures");
    auto view = std::make_shared<ImageView>(Rect(10, 10, 20, 20));
    window->addSubview(view);
    int olderCompletions = 0;
    bool done = false;
    // Both calls come before the run loop turns, so the second replaces the first while that is
    // still pending.
    loader.setImage(*view, url("red.png"), nullptr, [&](const std::shared_ptr<const Image>&) { ++olderCompletions; });
    loader.setImage(*view, url("blue.png"), nullptr, [&](const std::shared_ptr<const Image>&) { done = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }, kPatience));
    // The older load's disk lookup was queued first, so it has answered by
    // now; it was dropped before asking the server.
    EXPECT_TRUE(test::colorNear(centreOf(*view), kBlue));
    // A dropped load never calls its completion, so a caller must not count on one for each
    // setImage.
    EXPECT_EQ(olderCompletions, 0);
    EXPECT_EQ(requests("red.png"), 0);
}

TEST_F(ImageLoaderTest, GifPlaysInTheViewAndIsCachedOnDiskOnly)
{
    ImageLoader loader("Pictures");
    auto view = load(loader, url("ring.gif"));
    ASSERT_TRUE(view->animatedImage());
    EXPECT_EQ(view->animatedImage()->frames().size(), 2u);
    EXPECT_FALSE(loader.imageFromMemoryCache(url("ring.gif")));
    EXPECT_TRUE(test::colorNear(centreOf(*view), kRed));
    // The GIF's delays are 10 hundredths of a second, so 100 ms leads exactly to the second frame.
    clock.advance(100ms);
    EXPECT_TRUE(test::colorNear(centreOf(*view), kBlue));

    auto again = load(loader, url("ring.gif"));
    EXPECT_TRUE(again->animatedImage());
    // Two loads made one request although memory held nothing after the first, so the second came
    // from disk.
    EXPECT_EQ(requests("ring.gif"), 1);
}

TEST_F(ImageLoaderTest, ButtonStateImageComesFromTheUrl)
{
    ImageLoader loader("Pictures");
    auto button = std::make_shared<Button>(Rect(0, 0, 40, 40));
    bool done = false;
    loader.setImage(*button, ControlState::Selected, url("blue.png"), solid(kGreen),
        [&](const std::shared_ptr<const Image>&) { done = true; });
    // The placeholder is in place as soon as setImage returns, before the run loop has turned.
    ASSERT_TRUE(button->image(ControlState::Selected));
    // Compares pixels rather than pointers, since solid() is called anew here and need not return
    // the same object.
    EXPECT_EQ(button->image(ControlState::Selected)->rgba(), solid(kGreen)->rgba());
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }, kPatience));
    ASSERT_TRUE(button->image(ControlState::Selected));
    EXPECT_EQ(button->image(ControlState::Selected)->pixelWidth(), 4);
    // Byte 2 is the blue component of the first RGBA pixel.
    EXPECT_EQ(button->image(ControlState::Selected)->rgba()[2], 255) << "blue";
    // Loading for one state must leave the others alone.
    EXPECT_FALSE(button->image(ControlState::Normal));
}

TEST(ImageLoaderResize, AspectFitCentresTheWholeImageOnAClearCanvas)
{
    auto wide = Image::imageWithColor(kRed, { 40, 20 });
    auto fitted = ImageLoader::imageByResizingAspectFit(wide, { 12, 12 });
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), (Size { 12, 12 }));
    const auto alphaAt = [&](int x, int y) { return fitted->rgba()[(y * 12 + x) * 4 + 3]; };
    // 40 × 20 fits 12 × 6, rows 3 to 8.
    EXPECT_EQ(alphaAt(6, 1), 0);
    // The scale is min(12 / 40, 12 / 20) = 0.3, which leaves (12 - 6) / 2 = 3 clear rows above and
    // below. Rows 4 and 7 are inside the picture, 1 and 10 in the margins, and column 0 shows that
    // the full width is used.
    EXPECT_EQ(alphaAt(6, 4), 255);
    EXPECT_EQ(alphaAt(0, 7), 255);
    EXPECT_EQ(alphaAt(6, 10), 0);
    // A target without area, or no source image, gives null rather than an empty canvas.
    EXPECT_FALSE(ImageLoader::imageByResizingAspectFit(wide, { 0, 12 }));
    EXPECT_FALSE(ImageLoader::imageByResizingAspectFit(nullptr, { 12, 12 }));
}

} // namespace
} // namespace ui
