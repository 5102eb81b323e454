// One finger dragging a box in published browser game engines (pinned in
// third_party/js as test fixtures and served beside the pages), each by the
// engine's own drag road, in the built ostrel-player on the shipped screen
// with the batch stream off and on. The finger goes down on the box at
// (200, 150) and moves in five steps to (400, 250), as a drive's swipe of
// five refreshes does; the box must end there, each move heard, with no
// error in the log. Phaser asks the document on every move whether the
// finger is still over its canvas.

#include "PageSiteRun.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using programtest::PixelProbe;

class DragPageProgramTest : public programtest::PageSiteRun {
protected:
    // Runs `page` with a drive that makes the drag (to `to`, a point as a
    // drive writes one) every three seconds until the page is done, so a
    // page that is slow to start still gets one.
    int runDrag(const std::string& page, const std::vector<std::string>& mode, const char* to = "[400, 250]")
    {
        const std::filesystem::path drive = m_drives.path() / "drag.jsonl";
        {
            std::ofstream file(drive);
            for (int frame = 90; frame < 3600; frame += 180)
                file << R"({"frame": )" << frame << R"(, "swipe": {"from": [200, 150], "to": )" << to << R"(, "frames": 5}})" << '\n';
        }
        std::vector<std::string> options = mode;
        options.insert(options.end(), { "--drive", drive.string() });
        return runPage(page, nullptr, options);
    }

    programtest::TempFolder m_drives;
};

// Where headless Chromium (812 x 375 at scale 2, touch emulated) shows the
// box after the same drag, in snapshot pixels: at (400, 250) points, its
// old place showing the background.
const std::vector<PixelProbe> kDraggedBox = {
    { "box where the drag ended", 800, 500, 48, 192, 64 },
    { "box's right edge", 856, 500, 48, 192, 64 },
    { "where the box was", 400, 300, 32, 32, 64 },
};

// The fitted game's box after a drag whose last move is in the black bar
// right of the canvas: Phaser hears that the finger left its canvas and
// drops that move, so the box stays under the move before, at (680, 230)
// points.
const std::vector<PixelProbe> kFittedBoxLeftBehind = {
    { "box under the last move over the canvas", 1360, 460, 48, 192, 64 },
    { "where the box was", 400, 300, 32, 32, 64 },
    { "right bar", 1600, 500, 0, 0, 0 },
};

TEST_F(DragPageProgramTest, PhaserInputDragMovesTheBoxWhereTheFingerGoes)
{
    makeSite("drag", { { OSTREL_PHASER_SCRIPT, "phaser.min.js" }, { OSTREL_PHASER4_SCRIPT, "phaser4.min.js" } });
    // The lines and pictures of headless Chromium for each page.
    const struct {
        const char* query;
        const char* to;
        std::vector<std::string> lines;
        const std::vector<PixelProbe>* probes;
    } rows[] = {
        { "", "[400, 250]", { "ready canvas", "dragend 400,250 drags 5", "done" }, &kDraggedBox },
        { "?webgl", "[400, 250]", { "ready webgl", "dragend 400,250 drags 5", "done" }, &kDraggedBox },
        { "?v=4", "[400, 250]", { "ready canvas", "dragend 400,250 drags 5", "done" }, &kDraggedBox },
        { "?fit", "[800, 250]", { "ready canvas", "dragend 346,123 drags 4", "done" }, &kFittedBoxLeftBehind },
        { "?fit&webgl", "[800, 250]", { "ready webgl", "dragend 346,123 drags 4", "done" }, &kFittedBoxLeftBehind },
        { "?fit&v=4", "[800, 250]", { "ready canvas", "dragend 346,123 drags 4", "done" }, &kFittedBoxLeftBehind },
    };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            const std::string name = std::string("phaser") + row.query + (mode.empty() ? " direct" : " batch stream");
            SCOPED_TRACE(name);
            ASSERT_EQ(runDrag(std::string("/drag/phaser.html") + row.query, mode, row.to), 0) << log;
            keepSnapshot("drag-" + name);
            EXPECT_EQ(lines, row.lines) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            expectSnapshot(*row.probes);
        }
    }
}

TEST_F(DragPageProgramTest, PixiAndEaselDragsFollowEveryMove)
{
    makeSite("drag", { { OSTREL_PIXI_SCRIPT, "pixi.min.js" }, { OSTREL_EASELJS_SCRIPT, "easeljs.min.js" } });
    for (const auto& mode : kStreamModes) {
        for (const char* page : { "/drag/pixi.html", "/drag/easel.html" }) {
            SCOPED_TRACE(std::string(page) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runDrag(page, mode), 0) << log;
            EXPECT_EQ(lines, std::vector<std::string>({ "ready", "dragend 400,250 moves 5", "done" })) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            expectSnapshot(kDraggedBox);
        }
    }
}

// The mouse constraint pulls the box through the physics step, so the box
// trails the finger; the constraint's mouse is where the finger ended.
TEST_F(DragPageProgramTest, MatterMouseConstraintFollowsTheFinger)
{
    makeSite("drag", { { OSTREL_MATTER_SCRIPT, "matter.min.js" } });
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runDrag("/drag/matter.html", mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>(
                { "ready", "dragend mouse 400,250 moves 5 box dragged true box right of 300 true", "done" }))
            << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    }
}

} // namespace
