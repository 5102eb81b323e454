#include "os/ui/Automation.h"

#include "os/ui/TextView.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewInspection.h"
#include "os/ui/ScreenRenderer.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// One screen refresh: the step in which the clock is moved.
constexpr std::chrono::nanoseconds kRefreshStep { 16'666'667 };

// Touch ids of their own, far below those the host hands out.
int64_t nextTouchId()
{
    static int64_t id = -1'000'000;
    return --id;
}

double nowSeconds()
{
    return std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
}

// Where a press on the view's centre, moved by `offset`, lands on the
// screen; nullopt when the view is in no window.
std::optional<Point> pressPoint(const View& view, Point offset)
{
    const Window* window = view.window();
    if (!window)
        return std::nullopt;
    // A person touches what the screen shows, and the host lays the windows
    // out before it draws them; a view added or moved since then is placed
    // first, so the touch lands where the view will be seen, not where a
    // layout still to come would leave it (a new page's controls at its
    // origin, with no size).
    for (const std::shared_ptr<Window>& shown : Application::shared().windows()) {
        if (shown)
            shown->layoutIfNeeded();
    }
    const Rect bounds = view.bounds();
    const Point inWindow = view.convertPoint({ bounds.midX(), bounds.midY() }, nullptr);
    const Point onScreen = window->convertToSuperview(inWindow);
    return Point { onScreen.x + offset.x, onScreen.y + offset.y };
}

// A touch that begins and ends at `onScreen`, both stamped with one moment:
// whatever the touch's start sets off (a game that handles it slowly) must
// not make the tap a long press.
void tapAt(Point onScreen)
{
    const int64_t id = nextTouchId();
    const double at = nowSeconds();
    Application::shared().sendTouch(id, TouchPhase::Began, onScreen, at);
    Application::shared().sendTouch(id, TouchPhase::Ended, onScreen, at);
}

bool matches(const View& view, const ViewQuery& query)
{
    switch (query.by) {
    case ViewQuery::By::Identifier:
        return !query.value.empty() && view.accessibilityIdentifier() == query.value;
    case ViewQuery::By::Class:
        return viewClassName(view) == query.value;
    case ViewQuery::By::Text:
        return ownText(view) == query.value;
    case ViewQuery::By::Link:
        if (const auto* text = dynamic_cast<const TextView*>(&view))
            return text->pointOfLink(query.value).has_value();
        return false;
    }
    return false;
}

// Front to back: a view's front subviews (and theirs) before the view
// itself, as hit testing meets them.
void collect(const std::shared_ptr<View>& view, const ViewQuery& query, std::vector<std::shared_ptr<View>>& found)
{
    if (view->isHidden() || view->alpha() < 0.01)
        return;
    const std::vector<std::shared_ptr<View>> subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        collect(*it, query, found);
    if (matches(*view, query))
        found.push_back(view);
}

std::vector<std::shared_ptr<Window>> shownWindowsFrontFirst()
{
    std::vector<std::shared_ptr<Window>> windows = Application::shared().windows();
    std::erase_if(windows, [](const auto& window) { return !window || window->isHidden(); });
    std::reverse(windows.begin(), windows.end());
    return windows;
}

void runDueWork()
{
    // Work that posts more work is run too, up to a bound, so a loop of
    // posts cannot hold the test forever.
    for (int i = 0; i < 1000 && foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0)); ++i) {
    }
}

nlohmann::json rectJson(const Rect& rect)
{
    return { rect.minX(), rect.minY(), rect.width(), rect.height() };
}

// The view's bounds on the screen: through its window (whose frame is in
// screen points), or as its root's coordinates when it is in no window.
Rect screenFrame(const View& view)
{
    const Rect inRoot = view.convertRect(view.bounds(), nullptr);
    const View* root = &view;
    while (root->superview())
        root = root->superview();
    if (root == &view)
        return view.frame();
    const Point origin = root->convertToSuperview(inRoot.origin);
    return { origin.x, origin.y, inRoot.width(), inRoot.height() };
}

nlohmann::json dumpView(const View& view)
{
    nlohmann::json node = {
        { "class", viewClassName(view) },
        { "frame", rectJson(screenFrame(view)) },
        { "hidden", view.isHidden() },
        { "alpha", view.alpha() },
    };
    if (!view.accessibilityIdentifier().empty())
        node["id"] = view.accessibilityIdentifier();
    if (std::optional<std::string> text = ownText(view))
        node["text"] = *text;
    if (const auto* imageView = dynamic_cast<const ImageView*>(&view); imageView && imageView->image())
        node["image"] = { imageView->image()->size().width, imageView->image()->size().height };
    if (const auto* textView = dynamic_cast<const TextView*>(&view)) {
        // Where its text is scrolled, to tell what part of the text shows.
        node["contentOffset"] = { textView->contentOffset().x, textView->contentOffset().y };
        node["contentSize"] = { textView->contentSize().width, textView->contentSize().height };
    }
    nlohmann::json subviews = nlohmann::json::array();
    for (const std::shared_ptr<View>& subview : view.subviews())
        subviews.push_back(dumpView(*subview));
    if (!subviews.empty())
        node["subviews"] = std::move(subviews);
    return node;
}

// Advances the clock in refresh steps until done() or timeout; done()'s
// answer.
bool waitUntil(foundation::ManualClock& clock, const std::function<bool()>& done, std::chrono::nanoseconds timeout)
{
    runDueWork();
    for (std::chrono::nanoseconds waited {}; !done(); waited += kRefreshStep) {
        if (waited >= timeout)
            return false;
        Automation::advance(clock, kRefreshStep);
    }
    return true;
}

} // namespace

std::vector<std::shared_ptr<View>> Automation::findAll(const ViewQuery& query)
{
    std::vector<std::shared_ptr<View>> found;
    for (const std::shared_ptr<Window>& window : shownWindowsFrontFirst())
        collect(window, query, found);
    return found;
}

std::shared_ptr<View> Automation::find(const ViewQuery& query)
{
    std::vector<std::shared_ptr<View>> found = findAll(query);
    return found.empty() ? nullptr : found.front();
}

bool Automation::isTextShown(const std::string& text)
{
    for (const std::shared_ptr<Window>& window : shownWindowsFrontFirst()) {
        for (const std::string& shown : visibleTexts(*window)) {
            if (shown.find(text) != std::string::npos)
                return true;
        }
    }
    return false;
}

namespace {

// Whether view or a view inside it shows text with every view on the way at
// full opacity; `opacity` is what the views above view leave of it.
bool showsTextOpaque(const View& view, const std::string& text, double opacity)
{
    opacity *= view.alpha();
    if (view.isHidden() || opacity < 0.999)
        return false;
    if (const std::optional<std::string> own = ownText(view); own && own->find(text) != std::string::npos)
        return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
        [&](const std::shared_ptr<View>& subview) { return subview && showsTextOpaque(*subview, text, opacity); });
}

} // namespace

bool Automation::isTextShownOpaque(const std::string& text)
{
    const auto windows = shownWindowsFrontFirst();
    return std::any_of(windows.begin(), windows.end(),
        [&](const std::shared_ptr<Window>& window) { return showsTextOpaque(*window, text, 1); });
}

bool Automation::tap(const View& view, Point offset)
{
    const std::optional<Point> onScreen = pressPoint(view, offset);
    if (!onScreen)
        return false;
    tapAt(*onScreen);
    return true;
}

std::optional<Automation::Press> Automation::beginPress(const View& view, Point offset)
{
    const std::optional<Point> onScreen = pressPoint(view, offset);
    if (!onScreen)
        return std::nullopt;
    const Press press { nextTouchId(), *onScreen };
    Application::shared().sendTouch(press.id, TouchPhase::Began, press.location, nowSeconds());
    return press;
}

void Automation::endPress(const Press& press)
{
    Application::shared().sendTouch(press.id, TouchPhase::Ended, press.location, nowSeconds());
}

bool Automation::longPress(const ViewQuery& query, foundation::ManualClock& clock, std::chrono::nanoseconds duration)
{
    const std::shared_ptr<View> view = find(query);
    const std::optional<Press> press = view ? beginPress(*view) : std::nullopt;
    if (!press)
        return false;
    advance(clock, duration);
    endPress(*press);
    return true;
}

bool Automation::tap(const ViewQuery& query, Point offset)
{
    std::shared_ptr<View> view = find(query);
    if (!view)
        return false;
    if (query.by != ViewQuery::By::Link)
        return tap(*view, offset);
    const std::optional<Point> link = static_cast<const TextView&>(*view).pointOfLink(query.value);
    const Window* window = view->window();
    if (!link || !window)
        return false;
    const Point linkOnScreen = window->convertToSuperview(view->convertPoint(*link, nullptr));
    tapAt({ linkOnScreen.x + offset.x, linkOnScreen.y + offset.y });
    return true;
}

void Automation::swipe(Point from, Point to, int moves)
{
    moves = std::max(moves, 1);
    const int64_t id = nextTouchId();
    Application& application = Application::shared();
    application.sendTouch(id, TouchPhase::Began, from, nowSeconds());
    for (int i = 1; i <= moves; ++i) {
        const double share = static_cast<double>(i) / moves;
        application.sendTouch(id, TouchPhase::Moved,
            { from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share }, nowSeconds());
    }
    application.sendTouch(id, TouchPhase::Ended, to, nowSeconds());
}

void Automation::type(const std::string& text)
{
    Application::shared().insertText(text);
}

void Automation::advance(foundation::ManualClock& clock, std::chrono::nanoseconds time)
{
    runDueWork();
    while (time > std::chrono::nanoseconds::zero()) {
        const std::chrono::nanoseconds step = std::min(kRefreshStep, time);
        clock.advance(step);
        time -= step;
        runDueWork();
    }
}

bool Automation::waitForText(foundation::ManualClock& clock, const std::string& text, std::chrono::nanoseconds timeout)
{
    return waitUntil(clock, [&] { return isTextShown(text); }, timeout);
}

bool Automation::waitForTextGone(foundation::ManualClock& clock, const std::string& text, std::chrono::nanoseconds timeout)
{
    return waitUntil(clock, [&] { return !isTextShown(text); }, timeout);
}

nlohmann::json Automation::dumpWindows()
{
    nlohmann::json windows = nlohmann::json::array();
    for (const std::shared_ptr<Window>& window : Application::shared().windows()) {
        if (!window || window->isHidden())
            continue;
        window->layoutIfNeeded();
        nlohmann::json node = dumpView(*window);
        node["level"] = window->windowLevel();
        windows.push_back(std::move(node));
    }
    return windows;
}

Surface Automation::snapshotScreen()
{
    const Screen& screen = Screen::mainScreen();
    const double scale = screen.scale();
    const Rect bounds = screen.bounds();
    return ScreenRenderer::renderScreenSurface(static_cast<int>(std::ceil(bounds.width() * scale)),
        static_cast<int>(std::ceil(bounds.height() * scale)), scale);
}

bool Automation::snapshotScreenPNG(const std::string& path)
{
    return snapshotScreen().writePNG(path);
}

bool Automation::snapshotWindowPNG(Window& window, const std::string& path)
{
    return window.snapshotPNG(path);
}

} // namespace ui
