// The web view on the real engine: a page from the loopback server is drawn,
// its button is tapped and its field typed into through the view layer's
// touch and text paths, its scripts answer, and every navigation it starts
// is decided by the owner. Each case starts the web host once and keeps to
// one page, since starting the engine is the expensive part.

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Image.h"
#include "os/ui/Keyboard.h"
#include "os/ui/SafariViewController.h"
#include "os/ui/ScrollView.h"
#include "os/ui/ViewController.h"
#include "os/ui/WebHostConnection.h"
#include "os/ui/WebView.h"
#include "os/ui/Window.h"
#include "support/TestHttpServer.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
namespace {

#ifdef OSTREL_HAS_TEST_HTTP_SERVER

// Generous: the first page of a run starts the engine's processes.
bool waitFor(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(60));
}

// A red block, a line of text, a button and a field that report to the
// "page" handler, and a link to a local file.
constexpr const char* kPage = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Engine page</title>
<style>body{margin:0;font:20px sans-serif}#block{position:absolute;left:10px;top:10px;width:80px;height:40px;background:#f00}
#line{position:absolute;left:10px;top:60px;margin:0}#pay{position:absolute;left:10px;top:110px;width:120px;height:40px}
#field{position:absolute;left:150px;top:110px;width:120px;height:30px}#file{position:absolute;left:10px;top:170px}</style>
</head><body><div id="block"></div><p id="line">Readable text</p>
<button id="pay" onclick="window.webkit.messageHandlers.page.postMessage({tapped:'pay'})">Pay</button>
<input id="field" oninput="window.webkit.messageHandlers.page.postMessage({typed:this.value})">
<a id="file" href="file:///etc/passwd">local file</a>
<a id="blank" style="position:absolute;left:10px;top:210px" target="_blank" href="/second">new window</a></body></html>)html";

Color pixelAt(const Image& image, int x, int y)
{
    const uint8_t* p = image.rgba().data() + (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    return Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

class WebViewEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHome = foundation::homeDirectory();
        foundation::setHomeDirectory(home.path());
        WebView::setDefaultEngine(WebEngineKind::Hosted);
        server.serve("/page", 200, kPage, {}, "text/html; charset=utf-8");
        server.serve("/second", 200, "<title>Second</title><p>second</p>", {}, "text/html");
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
        web = std::make_shared<WebView>(Rect(0, 20, 300, 260));
        WebNavigationDelegate delegate;
        delegate.decidePolicyForNavigationAction = [this](const std::string& url) {
            decided.push_back(url);
            return url.rfind("http", 0) == 0 ? NavigationPolicy::Allow : NavigationPolicy::Cancel;
        };
        delegate.didFinishNavigation = [this](const std::string& url) { finished.push_back(url); };
        delegate.webContentProcessDidTerminate = [this] { ++terminations; };
        web->setNavigationDelegate(delegate);
        web->configuration().userContentController->addScriptMessageHandler(
            "page", [this](const ScriptMessage& message) { messages.push_back(message.body); });
        window->addSubview(web);
    }
    void TearDown() override
    {
        web->removeFromSuperview();
        web.reset();
        window->setHidden(true);
        // The host saves the engine's storage into the home folder as it
        // ends: it must be done before the folder goes.
        WebHostConnection::shared().stop();
        EXPECT_FALSE(WebHostConnection::shared().isRunning());
        WebView::setDefaultEngine(WebEngineKind::Recording);
        foundation::setHomeDirectory(previousHome);
    }

    void loadPage()
    {
        web->loadRequest(server.url("/page"));
        ASSERT_TRUE(waitFor([this] { return !finished.empty(); })) << "the page never finished loading";
        ASSERT_EQ(finished.back(), server.url("/page"));
    }
    // Waits for a picture taken after everything asked so far.
    void waitForFreshFrame()
    {
        bool delivered = false;
        web->requestFrame([&] { delivered = true; });
        ASSERT_TRUE(waitFor([&] { return delivered; })) << "no picture of the page came";
    }
    bool messageArrived(const nlohmann::json& body)
    {
        return waitFor([&] { return std::find(messages.begin(), messages.end(), body) != messages.end(); });
    }

    test::ScreenScope screen { Size(320, 320), 2 };
    test::TempFolder home;
    std::string previousHome;
    ostrel::test::TestHttpServer server;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 320));
    std::shared_ptr<WebView> web;
    std::vector<std::string> decided;
    std::vector<std::string> finished;
    std::vector<nlohmann::json> messages;
    int terminations = 0;
};

TEST_F(WebViewEngineTest, ThePageIsDrawnAndTapsTypingScriptsAndNavigationsReachIt)
{
    ASSERT_NO_FATAL_FAILURE(loadPage());
    EXPECT_EQ(web->title(), "Engine page");
    EXPECT_EQ(decided, std::vector<std::string> { server.url("/page") });

    // The snapshot of the window holds the page: the block in red, the line
    // of text as dark pixels on white, both where the page put them below
    // the view's origin (y 20), at the screen's scale.
    ASSERT_NO_FATAL_FAILURE(waitForFreshFrame());
    EXPECT_EQ(web->framePixelWidth(), 600);
    ASSERT_TRUE(waitFor([this] { return web->pageText().find("Readable text") != std::string::npos; }));
    EXPECT_TRUE(Automation::isTextShown("Readable text")) << "the page's text is found on screen like a label's";
    test::TempFolder folder;
    ASSERT_TRUE(window->snapshotPNG(folder.file("page.png"), 2));
    auto image = Image::imageWithContentsOfFile(folder.file("page.png"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 50, 2 * (20 + 30)), Color::redColor(), 0.02));
    EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 50, 2 * 10), Color::whiteColor(), 0.02)) << "above the view";
    int dark = 0;
    for (int y = 2 * (20 + 60); y < 2 * (20 + 90); ++y) {
        for (int x = 2 * 10; x < 2 * 150; ++x)
            dark += pixelAt(*image, x, y).red < 0.4 ? 1 : 0;
    }
    EXPECT_GT(dark, 200) << "no text drawn where the line is";

    // A tap on the button, through the application's touch path.
    test::tapAt(Point(70, 20 + 130));
    EXPECT_TRUE(messageArrived({ { "tapped", "pay" } }));

    // A tap on the field gives the view the keyboard; typing reaches the
    // page's script.
    test::tapAt(Point(210, 20 + 125));
    ASSERT_TRUE(waitFor([this] { return web->isFirstResponder(); })) << "the field did not take the keyboard";
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_TRUE(Application::shared().insertText("ab中"));
    EXPECT_TRUE(messageArrived({ { "typed", "ab中" } }));
    EXPECT_TRUE(Application::shared().deleteBackward());
    EXPECT_TRUE(messageArrived({ { "typed", "ab" } }));

    // Scripts answer with their values, or their errors.
    std::optional<nlohmann::json> sum;
    web->evaluateJavaScript("1+2", [&](const nlohmann::json& result, const std::optional<std::string>& error) {
        EXPECT_FALSE(error);
        sum = result;
    });
    std::optional<std::string> thrown;
    web->evaluateJavaScript("nothingHere()", [&](const nlohmann::json&, const std::optional<std::string>& error) {
        thrown = error.value_or("");
    });
    ASSERT_TRUE(waitFor([&] { return sum && thrown; }));
    EXPECT_EQ(*sum, 3);
    EXPECT_FALSE(thrown->empty());

    // A local file is refused: the engine does not follow the page's link to
    // one, and a load of one is put to the owner, who refuses it. The page
    // stays; a navigation the page starts to an allowed address is decided
    // and loads.
    test::tapAt(Point(40, 20 + 180));
    web->loadRequest("file:///etc/passwd");
    EXPECT_EQ(decided.back(), "file:///etc/passwd");
    EXPECT_FALSE(web->isLoading());
    web->navigateAsPage(server.url("/second"));
    ASSERT_TRUE(waitFor([this] { return finished.size() == 2; }));
    EXPECT_EQ(decided.back(), server.url("/second")) << "a navigation the page starts is decided too";
    EXPECT_EQ(finished.back(), server.url("/second"));
    EXPECT_EQ(web->title(), "Second");
}

// The text of a header or script value with its "%XX" escapes decoded.
std::string percentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// A load's own headers reach the server as given, a Referer naming an app's
// scheme included. The user agent reaches the server and the page's
// navigator: an ASCII one as it is, one whose application name is Chinese
// escaped so that it reads back to the view's agent.
TEST_F(WebViewEngineTest, ALoadsHeadersAndTheUserAgentReachTheServerAndThePage)
{
    server.serve("/agent", 200,
        "<title>Agent</title><script>window.webkit.messageHandlers.page.postMessage({agent:navigator.userAgent})"
        "</script>",
        {}, "text/html");
    foundation::UrlRequest request;
    request.url = server.url("/agent");
    request.setValue("Referer", "game.example.test://");
    request.setValue("X-Trace", "a b");
    web->loadRequest(request);
    ASSERT_TRUE(waitFor([this] { return !finished.empty(); })) << "the page never finished loading";
    auto sent = server.lastRequest("/agent");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("Referer"), "game.example.test://");
    EXPECT_EQ(sent->header("X-Trace"), "a b");
    EXPECT_EQ(sent->header("User-Agent"), web->userAgent());
    EXPECT_TRUE(messageArrived({ { "agent", web->userAgent() } }));

    WebViewConfiguration configuration = web->configuration();
    configuration.applicationNameForUserAgent = "Game手游";
    auto named = std::make_shared<WebView>(Rect(0, 20, 300, 260), configuration);
    ASSERT_TRUE(named->userAgent().ends_with(" Game手游"));
    const size_t before = messages.size();
    named->loadRequest(server.url("/agent"));
    ASSERT_TRUE(waitFor([&] { return messages.size() > before; })) << "the page never told its agent";
    const std::string seen = messages.back().value("agent", "");
    EXPECT_EQ(percentDecoded(seen), named->userAgent()) << seen;
    sent = server.lastRequest("/agent");
    ASSERT_TRUE(sent);
    // The test server decodes the escapes of a header's value, as a server
    // reading the agent back does.
    EXPECT_EQ(sent->header("User-Agent"), named->userAgent());
}

TEST_F(WebViewEngineTest, DialogsGoToTheOwnerAndAnEndedProcessIsReportedAndRecovers)
{
    WebUIDelegate ui;
    std::vector<std::string> asked;
    ui.runJavaScriptConfirmPanel = [&](const std::string& message, std::function<void(bool)> completion) {
        asked.push_back(message);
        completion(true);
    };
    std::vector<std::string> windows;
    ui.createWebViewForNavigation = [&](const std::string& url) {
        windows.push_back(url);
        return nullptr;
    };
    web->setUIDelegate(ui);
    ASSERT_NO_FATAL_FAILURE(loadPage());

    // The page waits for the owner's answer to its confirm.
    std::optional<nlohmann::json> answer;
    web->evaluateJavaScript("confirm('Leave?')", [&](const nlohmann::json& result, const std::optional<std::string>&) {
        answer = result;
    });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, true);
    EXPECT_EQ(asked, std::vector<std::string> { "Leave?" });

    // A new window is asked of the owner, after the navigation decision.
    test::tapAt(Point(40, 20 + 220));
    ASSERT_TRUE(waitFor([&] { return !windows.empty(); }));
    EXPECT_EQ(windows.front(), server.url("/second"));

    // The content process ends: the owner hears it and can load again.
    web->terminateContentProcess();
    ASSERT_TRUE(waitFor([this] { return terminations == 1; }));
    EXPECT_TRUE(web->url().empty());
    finished.clear();
    ASSERT_NO_FATAL_FAILURE(loadPage());
    EXPECT_EQ(web->title(), "Engine page");

    // The whole web host dies: the view hears its content process end, and
    // the next load starts a new host.
    const int host = WebHostConnection::shared().processId();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    ASSERT_TRUE(waitFor([this] { return terminations == 2; }));
    finished.clear();
    ASSERT_NO_FATAL_FAILURE(loadPage());
    EXPECT_NE(WebHostConnection::shared().processId(), host);
}

// The engine puts each server redirect to the owner: an allowed one within
// http goes on to its page; an app's scheme is asked, allowed and then not
// loaded by the engine; a cancelled one fails the load and the address is
// never requested.
TEST_F(WebViewEngineTest, ServerRedirectsAreDecidedByTheOwner)
{
    server.serve("/hop", 302, "", { { "Location", "/second" } });
    server.serve("/app", 302, "", { { "Location", "weixin://wap/pay?prepayid=7" } });
    server.serve("/home", 302, "", { { "Location", "/second?backtohome=1" } });
    std::vector<std::string> failed;
    WebNavigationDelegate delegate;
    delegate.decidePolicyForNavigationAction = [this](const std::string& url) {
        decided.push_back(url);
        return url.find("backtohome") == std::string::npos ? NavigationPolicy::Allow : NavigationPolicy::Cancel;
    };
    delegate.didFinishNavigation = [this](const std::string& url) { finished.push_back(url); };
    delegate.didFailNavigation = [&](const std::string& url, const std::string&) { failed.push_back(url); };
    web->setNavigationDelegate(delegate);

    web->loadRequest(server.url("/hop"));
    ASSERT_TRUE(waitFor([this] { return !finished.empty(); }));
    EXPECT_EQ(finished.back(), server.url("/second"));
    EXPECT_EQ(decided, (std::vector<std::string> { server.url("/hop"), server.url("/second") }));
    EXPECT_EQ(web->title(), "Second");

    decided.clear();
    web->loadRequest(server.url("/app"));
    ASSERT_TRUE(waitFor([&] { return failed.size() == 1; }));
    EXPECT_EQ(decided, (std::vector<std::string> { server.url("/app"), "weixin://wap/pay?prepayid=7" }));

    decided.clear();
    web->loadRequest(server.url("/home"));
    ASSERT_TRUE(waitFor([&] { return failed.size() == 2; })) << testing::PrintToString(decided);
    EXPECT_EQ(decided, (std::vector<std::string> { server.url("/home"), server.url("/second?backtohome=1") }));
    EXPECT_EQ(failed.back(), server.url("/second?backtohome=1"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(server.requestCount("/second"), 1) << "the cancelled address was never asked for";
    EXPECT_EQ(finished.size(), 1u);
}

// A picture for each density: the engine picks one by the page's
// devicePixelRatio.
std::string squareSvg(const char* colour)
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\"><rect width=\"40\" "
                       "height=\"40\" fill=\"")
        + colour + "\"/></svg>";
}

// The page lays out in points and draws at the screen's scale: scripts see
// the scale as devicePixelRatio, a srcset takes its 2x picture, and the
// picture sent to the view has the view's size in device pixels, with a
// hairline drawn one device pixel thin.
// A picture asked for once a script has run shows what the script did,
// whatever pictures were under way meanwhile: the view shows the page's own
// look only until then (a restyled SDK page waits for it).
TEST_F(WebViewEngineTest, APictureAskedForAfterAScriptShowsWhatTheScriptDid)
{
    ASSERT_NO_FATAL_FAILURE(loadPage());
    for (const char* colour : { "#0000ff", "#00ff00", "#0000ff" }) {
        SCOPED_TRACE(colour);
        bool delivered = false;
        web->evaluateJavaScript(std::string("document.getElementById('block').style.background='") + colour + "'",
            [&](const nlohmann::json&, const std::optional<std::string>&) {
                web->requestFrame([&] { delivered = true; });
            });
        ASSERT_TRUE(waitFor([&] { return delivered; }));
        test::TempFolder folder;
        ASSERT_TRUE(window->snapshotPNG(folder.file("page.png"), 2));
        auto image = Image::imageWithContentsOfFile(folder.file("page.png"));
        ASSERT_TRUE(image);
        const Color expected = std::string(colour) == "#00ff00" ? Color::greenColor() : Color::blueColor();
        EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 50, 2 * (20 + 30)), expected, 0.02));
    }
}

TEST_F(WebViewEngineTest, ThePageDrawsAtTheScreensScale)
{
    server.serve("/one.svg", 200, squareSvg("#ff0000"), {}, "image/svg+xml");
    server.serve("/two.svg", 200, squareSvg("#00ff00"), {}, "image/svg+xml");
    server.serve("/page", 200,
        "<!DOCTYPE html><html><body style=\"margin:0\">"
        "<img srcset=\"/one.svg 1x, /two.svg 2x\" style=\"position:absolute;left:0;top:0;width:40px;height:40px\">"
        "<div style=\"position:absolute;left:0;top:60px;width:100px;height:0.5px;background:#00f\"></div></body></html>",
        {}, "text/html");
    ASSERT_NO_FATAL_FAILURE(loadPage());
    std::optional<nlohmann::json> metrics;
    web->evaluateJavaScript("[devicePixelRatio, innerWidth, innerHeight, document.images[0].currentSrc]",
        [&](const nlohmann::json& result, const std::optional<std::string>&) { metrics = result; });
    ASSERT_TRUE(waitFor([&] { return metrics.has_value(); }));
    EXPECT_EQ(*metrics, (nlohmann::json { 2, 300, 260, server.url("/two.svg") }));

    ASSERT_NO_FATAL_FAILURE(waitForFreshFrame());
    EXPECT_EQ(web->framePixelWidth(), 600);
    EXPECT_EQ(web->framePixelHeight(), 520);
    test::TempFolder folder;
    ASSERT_TRUE(window->snapshotPNG(folder.file("page.png"), 2));
    auto image = Image::imageWithContentsOfFile(folder.file("page.png"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 20, 2 * (20 + 20)), Color::greenColor(), 0.02));
    // The half-point line covers one row of device pixels in full, not two
    // rows of a blurred zoom.
    EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 50, 2 * (20 + 60)), Color::blueColor(), 0.02));
    EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 50, 2 * (20 + 60) + 1), Color::whiteColor(), 0.02));
}

// Counts the pixels of the rectangle (in device pixels) near a colour.
int pixelsNear(const Image& image, int left, int top, int right, int bottom, const Color& colour,
    double tolerance = 0.06)
{
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            count += test::colorNear(pixelAt(image, x, y), colour, tolerance) ? 1 : 0;
    }
    return count;
}

// A view that is not opaque lets the window's colour show through a page
// whose body is transparent, under the page's orange text; made opaque
// again, the page sits on white.
TEST_F(WebViewEngineTest, AViewThatIsNotOpaqueShowsWhatIsBehindThroughTheClearPage)
{
    const Color panel = Color::rgba(0x2a / 255.0, 0x2a / 255.0, 0x2a / 255.0, 1);
    const Color orange = Color::rgba(0xfa / 255.0, 0xaf / 255.0, 0x3b / 255.0, 1);
    window->setBackgroundColor(panel);
    web->setOpaque(false);
    web->setBackgroundColor(Color::clearColor());
    web->scrollView()->setBackgroundColor(Color::clearColor());
    server.serve("/page", 200,
        "<!DOCTYPE html><html><body style=\"margin:0;background:#fff\"><p style=\"margin:0;font:bold 40px sans-serif;"
        "color:#222\">Agreement text</p></body></html>",
        {}, "text/html");
    ASSERT_NO_FATAL_FAILURE(loadPage());
    // As the platform's pages do once loaded.
    bool styled = false;
    web->evaluateJavaScript("document.body.style.webkitTextFillColor='#FAAF3B';"
                            "document.body.style.backgroundColor='#00000000'",
        [&](const nlohmann::json&, const std::optional<std::string>&) { styled = true; });
    ASSERT_TRUE(waitFor([&] { return styled; }));

    test::TempFolder folder;
    const auto snapshot = [&](const std::string& name) {
        waitForFreshFrame();
        EXPECT_TRUE(window->snapshotPNG(folder.file(name), 2));
        return Image::imageWithContentsOfFile(folder.file(name));
    };
    // The engine repaints a change of style or background in a frame of its
    // own, which may come after the next picture: pictures are taken until
    // one shows the change (a bounded number, each a fresh one).
    const auto snapshotShowing = [&](const std::string& name, const std::function<bool(const Image&)>& shows) {
        std::shared_ptr<const Image> image;
        for (int attempt = 0; attempt < 300; ++attempt) {
            image = snapshot(name);
            if (!image || shows(*image))
                break;
        }
        return image;
    };
    // The page area: the text's rows, and the empty rows below them.
    auto clear = snapshotShowing(
        "clear.png", [&](const Image& image) { return pixelsNear(image, 0, 2 * 100, 600, 2 * 200, panel) > 590 * 200; });
    ASSERT_TRUE(clear);
    EXPECT_GT(pixelsNear(*clear, 0, 2 * 20, 600, 2 * 70, orange), 1000) << "no orange text";
    EXPECT_GT(pixelsNear(*clear, 0, 2 * 100, 600, 2 * 200, panel), 590 * 200) << "the page is not clear";
    EXPECT_EQ(pixelsNear(*clear, 0, 2 * 20, 600, 2 * 200, Color::whiteColor()), 0);

    web->setOpaque(true);
    auto opaque = snapshotShowing("opaque.png",
        [](const Image& image) { return pixelsNear(image, 0, 2 * 100, 600, 2 * 200, Color::whiteColor()) > 590 * 200; });
    ASSERT_TRUE(opaque);
    EXPECT_GT(pixelsNear(*opaque, 0, 2 * 100, 600, 2 * 200, Color::whiteColor()), 590 * 200);
}

// A load that reaches no server fails for the owner as before, and the
// page area shows the reason and the address instead of staying blank.
TEST_F(WebViewEngineTest, ALoadThatReachesNoServerShowsAnErrorPage)
{
    int closedPort = 0;
    {
        ostrel::test::TestHttpServer probe;
        closedPort = probe.port();
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(closedPort) + "/agreement";
    std::vector<std::string> failed;
    WebNavigationDelegate delegate;
    delegate.decidePolicyForNavigationAction = [this](const std::string& url) {
        decided.push_back(url);
        return NavigationPolicy::Allow;
    };
    delegate.didFinishNavigation = [this](const std::string& url) { finished.push_back(url); };
    delegate.didFailNavigation = [&](const std::string& url, const std::string&) { failed.push_back(url); };
    web->setNavigationDelegate(delegate);
    std::vector<std::string> titles;
    web->addTitleObserver([&](const std::string& title) { titles.push_back(title); });

    web->loadRequest(address);
    ASSERT_TRUE(waitFor([&] { return web->pageText().find(address) != std::string::npos; }))
        << "no error page: " << web->pageText();
    EXPECT_NE(web->pageText().find("refused"), std::string::npos) << web->pageText();
    EXPECT_EQ(failed, std::vector<std::string> { address });
    EXPECT_TRUE(finished.empty()) << "the error page is not a finished load";
    EXPECT_EQ(decided, std::vector<std::string> { address });
    EXPECT_TRUE(titles.empty());
    EXPECT_FALSE(web->isLoading());

    ASSERT_NO_FATAL_FAILURE(waitForFreshFrame());
    test::TempFolder folder;
    ASSERT_TRUE(window->snapshotPNG(folder.file("error.png"), 2));
    auto image = Image::imageWithContentsOfFile(folder.file("error.png"));
    ASSERT_TRUE(image);
    const int area = 600 * 2 * 260;
    EXPECT_LT(pixelsNear(*image, 0, 2 * 20, 600, 2 * 280, Color::whiteColor(), 0.01), area / 2) << "a blank page";
    int dark = 0;
    for (int y = 2 * 20; y < 2 * 280; ++y) {
        for (int x = 0; x < 600; ++x)
            dark += pixelAt(*image, x, y).red < 0.4 ? 1 : 0;
    }
    EXPECT_GT(dark, 500) << "no text on the error page";

    // The next load replaces it as any page.
    failed.clear();
    ASSERT_NO_FATAL_FAILURE(loadPage());
    EXPECT_EQ(web->title(), "Engine page");
    EXPECT_TRUE(failed.empty());
}

// An engine warmed at the app's start lends its spare page process to the
// next page: that page draws at the screen's scale and its handlers hear it.
// Each page keeps a process of its own: ending one page's process leaves
// another page running.
TEST_F(WebViewEngineTest, AWarmedEngineLendsItsSpareProcessToOnePageAtATime)
{
    ASSERT_TRUE(WebHostConnection::shared().prewarm(2));
    EXPECT_TRUE(WebHostConnection::shared().isRunning());
    ASSERT_NO_FATAL_FAILURE(loadPage());
    EXPECT_EQ(web->title(), "Engine page");
    ASSERT_NO_FATAL_FAILURE(waitForFreshFrame());
    EXPECT_EQ(web->framePixelWidth(), 600);
    ASSERT_TRUE(waitFor([this] { return web->pageText().find("Readable text") != std::string::npos; }));
    test::tapAt(Point(70, 20 + 130));
    EXPECT_TRUE(messageArrived({ { "tapped", "pay" } }));

    auto other = std::make_shared<WebView>(Rect(0, 0, 300, 100));
    bool otherFinished = false;
    int otherEnded = 0;
    WebNavigationDelegate delegate;
    delegate.didFinishNavigation = [&](const std::string&) { otherFinished = true; };
    delegate.webContentProcessDidTerminate = [&] { ++otherEnded; };
    other->setNavigationDelegate(delegate);
    other->loadRequest(server.url("/second"));
    ASSERT_TRUE(waitFor([&] { return otherFinished; }));

    web->terminateContentProcess();
    ASSERT_TRUE(waitFor([this] { return terminations == 1; }));
    std::optional<nlohmann::json> sum;
    other->evaluateJavaScript("1+2", [&](const nlohmann::json& result, const std::optional<std::string>&) { sum = result; });
    ASSERT_TRUE(waitFor([&] { return sum.has_value(); }));
    EXPECT_EQ(*sum, 3);
    EXPECT_EQ(otherEnded, 0) << "the other page shared the ended process";
    EXPECT_EQ(other->title(), "Second");
}

// The in-app browser opens a page that asks for a new window in itself: a
// link with target="_blank" tapped, and window.open from a tapped button,
// each load there and are drawn in its view; no other view is made.
TEST_F(WebViewEngineTest, TheInAppBrowserLoadsALinkToANewWindowAndAWindowOpenInItself)
{
    server.serve("/links", 200,
        "<!DOCTYPE html><html><head><title>Links</title></head><body style=\"margin:0\">"
        "<a target=\"_blank\" href=\"/green\" style=\"display:block;height:100px;background:#888\">new window</a>"
        "<button onclick=\"window.open('/blue')\" style=\"display:block;width:100%;height:100px\">open</button>"
        "</body></html>",
        {}, "text/html");
    server.serve("/green", 200, "<title>Green</title><body style=\"margin:0;background:#0f0\"></body>", {}, "text/html");
    server.serve("/blue", 200, "<title>Blue</title><body style=\"margin:0;background:#00f\"></body>", {}, "text/html");
    auto browserWindow = std::make_shared<Window>(Rect(0, 0, 320, 320));
    auto root = std::make_shared<ViewController>();
    browserWindow->setRootViewController(root);
    browserWindow->makeKeyAndVisible();
    auto browser = std::make_shared<SafariViewController>(server.url("/links"));
    ASSERT_TRUE(root->presentViewController(browser, false));
    WebView& page = *browser->webView();
    ASSERT_TRUE(waitFor([&] { return page.title() == "Links"; })) << "the browser never showed its page";
    const double top = page.frame().origin.y;

    struct Row {
        const char* name;
        double tapY; // in the page
        const char* title;
        Color colour;
    };
    const Row rows[] = {
        { "a link with target=\"_blank\"", 50, "Green", Color::greenColor() },
        { "window.open", 150, "Blue", Color::blueColor() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (page.title() != "Links") {
            page.loadRequest(server.url("/links"));
            ASSERT_TRUE(waitFor([&] { return page.url() == server.url("/links"); }));
        }
        bool drawn = false;
        page.requestFrame([&] { drawn = true; });
        ASSERT_TRUE(waitFor([&] { return drawn; }));
        test::tapAt(Point(100, top + row.tapY));
        const std::string opened = server.url(std::string("/") + (row.title[0] == 'G' ? "green" : "blue"));
        ASSERT_TRUE(waitFor([&] { return page.url() == opened; })) << "the page asked for never loaded in the browser";
        EXPECT_EQ(page.title(), row.title);
        drawn = false;
        page.requestFrame([&] { drawn = true; });
        ASSERT_TRUE(waitFor([&] { return drawn; }));
        test::TempFolder folder;
        ASSERT_TRUE(Automation::snapshotScreenPNG(folder.file("browser.png")));
        auto image = Image::imageWithContentsOfFile(folder.file("browser.png"));
        ASSERT_TRUE(image);
        EXPECT_TRUE(test::colorNear(pixelAt(*image, 2 * 160, static_cast<int>(2 * (top + 150))), row.colour, 0.02));
        EXPECT_EQ(Automation::findAll({ ViewQuery::By::Class, "WebView" }).size(), 2u) << "the browser's and the fixture's";
    }
    root->dismissViewController(false);
    browserWindow->setHidden(true);
}

#endif

} // namespace
} // namespace ui
