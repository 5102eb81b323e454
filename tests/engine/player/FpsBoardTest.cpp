/*
 * Tests the board of rates, version and log lines that is laid over the game view. Some tests
 * build a board directly to look at its labels, while others go through the static calls, which
 * work on one current board, or on none. The log is driven by explicit time steps, so lifetimes
 * are checked without waiting. Reports to the host arrive through the main run loop and are read
 * after a drain.
 */
#include "engine/player/PlayerTestFixture.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/runtime/iOSNativeContext.h"
#include "os/ui/Label.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

// A superview of the given height on a landscape screen, with a clean board
// and options.
class FpsBoardTest : public ::testing::Test {
protected:
    // The current board, the started flag, the registered interfaces and the options are all
    // static state that an earlier test may have left behind.
    void SetUp() override
    {
        clearOptions();
        configureMainScreen(812, 375, 2);
        DARIzuduRaz::destroy();
        DARIzuduRaz::resetGameStartedForTesting();
        ExternalInterface::reset();
        drainMainRunLoop();
    }
    void TearDown() override
    {
        DARIzuduRaz::destroy();
        // Handlers registered by a test refer to its local variables, which are gone by now, so
        // they are removed before the loop is drained.
        ExternalInterface::reset();
        drainMainRunLoop();
        clearOptions();
    }

    std::shared_ptr<ui::View> viewOfHeight(double height)
    {
        auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 812, height));
        return view;
    }
};

TEST_F(FpsBoardTest, BoardSizesFollowTheViewHeight)
{
    struct Row {
        double viewHeight;
        double rowHeight;
        float textSize;
        double labelWidth;
    };
    // The expected row height fits a thirtieth of the view height, rounded down and capped at 15:
    // 375 gives 12, 300 gives 10 and 768 stops at 15. Labels are ten rows wide.
    for (const Row& row : { Row { 375, 12, 9, 120 }, Row { 768, 15, 12, 150 }, Row { 450, 15, 12, 150 }, Row { 300, 10, 7.5f, 100 } }) {
        SCOPED_TRACE("view height " + std::to_string(row.viewHeight));
        auto view = viewOfHeight(row.viewHeight);
        DARIzuduRaz board(*view);
        EXPECT_EQ(board.textSize(), row.textSize);
        EXPECT_EQ(board.fpsLabel().frame(), ui::Rect(0, 0, row.labelWidth, 2 * row.rowHeight));
        EXPECT_EQ(board.versionLabel().frame(), ui::Rect(0, 2 * row.rowHeight, row.labelWidth, row.rowHeight));
        EXPECT_EQ(board.fpsLog().label().frame(), ui::Rect(0, 3 * row.rowHeight, 0, 0));
        EXPECT_EQ(board.fpsLabel().text(), "FPS: 0\nDraw: 0");
    }
}

TEST_F(FpsBoardTest, VersionLabelShowsTheFrameworkVersionWhenSet)
{
    auto view = viewOfHeight(375);
    {
        // The inner scope ends this board before the option is set; the second board is built
        // afterwards and picks it up.
        DARIzuduRaz board(*view);
        EXPECT_EQ(board.versionLabel().text(), "[1.1.2.24082931]");
    }
    setOption("ostrel.frameworkVersion", "2.0.7");
    DARIzuduRaz board(*view);
    EXPECT_EQ(board.versionLabel().text(), "[1.1.2][2.0.7]");
}

TEST_F(FpsBoardTest, FpsLabelTextAndColourFollowTheRates)
{
    struct Row {
        int nativeFPS;
        int jsFPS;
        int drawcall;
        const char* text;
        ui::Color color;
    };
    // A native rate of -1 means there is none, and the script rate is shown alone. The colour
    // follows the native rate: 58 stays white although the script runs at 30, and -1 is orange
    // although the script runs at 60.
    const Row rows[] = {
        { -1, 60, 12, "FPS: 60\nDraw: 12", ui::Color::orangeColor() },
        { 60, 60, 12, "FPS: 60 / 60\nDraw: 12", ui::Color::whiteColor() },
        { 58, 30, 5, "FPS: 58 / 30\nDraw: 5", ui::Color::whiteColor() },
        { 50, 40, 5, "FPS: 50 / 40\nDraw: 5", ui::Color::yellowColor() },
        { 40, 40, 5, "FPS: 40 / 40\nDraw: 5", ui::Color::orangeColor() },
    };
    auto view = viewOfHeight(375);
    DARIzuduRaz board(*view);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        board.updateFPS(row.nativeFPS, row.jsFPS, row.drawcall);
        EXPECT_EQ(board.fpsLabel().text(), row.text);
        EXPECT_EQ(board.fpsLabel().textColor(), row.color);
    }
}

TEST_F(FpsBoardTest, GameStartedIsReportedOnceWhetherOrNotABoardExists)
{
    std::vector<std::string> reports;
    ExternalInterface::registerInterface("@ostrelGameStarted", [&reports](const std::string& value) { reports.push_back(value); });
    iOSNativeContext context;
    FpsCounter& presents = context.presentCounter();
    presents.reset();

    presents.update(100, 0);
    DARIzuduRaz::update(context);
    drainMainRunLoop();
    EXPECT_TRUE(reports.empty()) << "no rate has been measured yet";

    // One update only gives a starting point. The second, one second later, yields the first rate,
    // 1.
    presents.update(101, 0);
    ASSERT_GE(presents.fps(), 1);
    DARIzuduRaz::update(context);
    DARIzuduRaz::update(context);
    drainMainRunLoop();
    EXPECT_THAT(reports, ElementsAre("-1"));

    // A board made later shows the rates but never reports again.
    auto view = viewOfHeight(375);
    DARIzuduRaz::initWithEnabled(true, *view);
    DARIzuduRaz::update(context);
    drainMainRunLoop();
    EXPECT_THAT(reports, ElementsAre("-1"));
    EXPECT_EQ(DARIzuduRaz::current()->fpsLabel().text(), "FPS: 1\nDraw: " + std::to_string(lastFrameDrawCalls()));
}

TEST_F(FpsBoardTest, SwitchingTheBoardOffOrAgainLeavesOneBoardOnScreen)
{
    auto view = viewOfHeight(375);
    DARIzuduRaz::initWithEnabled(true, *view);
    DARIzuduRaz::initWithEnabled(true, *view);
    // The second call replaces the first board; otherwise there would be six subviews.
    EXPECT_EQ(view->subviews().size(), 3u) << "two labels and the log's label";
    DARIzuduRaz::onNativeRenderInitialized();
    EXPECT_EQ(DARIzuduRaz::current()->fpsLabel().backgroundColor(), ui::Color::greenColor().withAlpha(0.25));

    DARIzuduRaz::initWithEnabled(false, *view);
    EXPECT_EQ(DARIzuduRaz::current(), nullptr);
    EXPECT_TRUE(view->subviews().empty());
    // Without a board, lines go nowhere.
    sendFpsLogToBoard("lost", 2);
    DARIzuduRaz::sendFpsLog(nullptr, 0);
}

TEST_F(FpsBoardTest, LogLinesLeaveAfterFiveSecondsWhateverLogTimeSays)
{
    setOption("fps.logTime", "60");
    auto view = viewOfHeight(768);
    DARIzuduRaz::initWithEnabled(true, *view);
    FPSLog& log = DARIzuduRaz::current()->fpsLog();
    sendFpsLogToBoard("Network Error: x", 2);
    // A null line adds no item, so the count below stays at 1.
    DARIzuduRaz::sendFpsLog(nullptr, 0);
    ASSERT_EQ(log.itemCount(), 1u);
    EXPECT_EQ(log.label().attributedText().string(), "Network Error: x\n");
    EXPECT_EQ(log.label().attributedText().runs().front().color, ui::Color::redColor());
    EXPECT_GT(log.label().frame().height(), 0);

    // Time advances at most a second per update.
    for (int i = 0; i < 4; ++i)
        log.update(3.0);
    // Four steps of 3.0 count as 4 seconds, not 12, so the line is still there. The two half steps
    // bring the clock to exactly 5, when it goes.
    EXPECT_EQ(log.itemCount(), 1u);
    log.update(0.5);
    log.update(0.5);
    EXPECT_EQ(log.timeStamp(), 5);
    EXPECT_EQ(log.itemCount(), 0u);
    EXPECT_EQ(log.label().attributedText().string(), "");
    // Back to an empty frame at the log's offset, three rows of 15.
    EXPECT_EQ(log.label().frame(), ui::Rect(0, 45, 0, 0));
}

TEST_F(FpsBoardTest, LinesThatDoNotFitWaitAndAppearInOrder)
{
    auto view = viewOfHeight(400);
    DARIzuduRaz::initWithEnabled(true, *view);
    DARIzuduRaz& board = *DARIzuduRaz::current();
    FPSLog& log = board.fpsLog();
    // The log may use the view's height below its offset (3 rows of 13).
    const float maxHeight = 400 - 39;
    std::string tall;
    while (FPSLogItem(tall, 0, 0, board.textSize()).height <= maxHeight / 2)
        tall += "line\n";
    // Each tall text takes more than half of the 361 available, so A and B cannot be shown
    // together. This limit leaves at least a quarter, about 90, for C to fit beside B.
    ASSERT_LE(FPSLogItem(tall, 0, 0, board.textSize()).height, maxHeight * 0.75);

    log.sendLog("A" + tall, 0);
    log.update(1.0);
    log.update(1.0);
    log.sendLog("B" + tall, 1);
    log.sendLog("C\n", 0);
    // C is short and would fit below A, but it waits behind B so that lines keep the order in
    // which they were sent.
    EXPECT_EQ(log.displayCount(), 1u);
    EXPECT_EQ(log.itemCount(), 3u);
    EXPECT_EQ(log.label().attributedText().string(), "A" + tall);

    // A leaves five seconds after it came; B, then C, take its place.
    for (int second = 2; second < 5; ++second)
        log.update(1.0);
    // Three more steps bring the clock from 2 to 5. A came at 0 and is dropped, while B and C came
    // at 2 and stay.
    EXPECT_EQ(log.itemCount(), 2u);
    EXPECT_EQ(log.displayCount(), 2u);
    EXPECT_EQ(log.label().attributedText().string(), "B" + tall + "C\n");
}

} // namespace
} // namespace ostrel::testing
