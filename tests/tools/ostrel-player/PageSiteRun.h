#pragma once

// Runs the built ostrel-player headless on the shipped screen (812 x 375
// points at scale 2) on a page of a site made for the test: the page's
// folder copied from the test pages, with pinned script libraries beside
// it. Taps may be driven at a point of the view until the page is done.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace programtest {

// A pixel the snapshot must hold (within 3 per channel), in snapshot pixels
// with rows top first.
struct PixelProbe {
    const char* what;
    int x, y;
    int r, g, b;
};

// A colour a page draws with, and the mark it has in a snapshot's grid.
struct ColourClass {
    char mark;
    int r, g, b;
};

class PageSiteRun : public ::testing::Test {
protected:
    static constexpr int kSnapshotWidth = 1624;
    static constexpr int kSnapshotHeight = 750;

    // Copies the test pages' folder `name` into the site, with each of
    // `scripts` (a path and the name it is served by) beside its pages.
    void makeSite(const std::string& name, const std::vector<std::pair<std::string, std::string>>& scripts = {})
    {
        const std::filesystem::path site = m_root / name;
        std::filesystem::create_directories(site);
        std::filesystem::copy(kPages / name, site, std::filesystem::copy_options::recursive);
        for (const auto& [path, served] : scripts)
            std::filesystem::copy_file(path, site / served);
    }

    // The centre of the view, in points, as a drive step writes a point.
    static constexpr const char* kViewCentre = "[406, 187]";

    // Runs the player on `page` (a path of the site with its query) until the
    // page prints "done"; with `tapAt` (a point in view points, as "[x, y]"),
    // the drive taps there once a second of refreshes until then. Keeps the
    // log, the page's lines and the snapshot taken at exit; gives the exit
    // status. `bound` is how long the page may take, generous for a run that
    // does much per frame (a snapshot of every frame).
    int runPage(const std::string& page, const char* tapAt = nullptr, const std::vector<std::string>& options = {},
        std::chrono::seconds bound = std::chrono::seconds(60))
    {
        const std::string name = "run" + std::to_string(++m_runs);
        StandinServer server(m_root, m_folder.path() / (name + "-server.log"));
        EXPECT_FALSE(server.origin().empty()) << readFile(m_folder.path() / (name + "-server.log"));
        snapshotPath = m_folder.path() / (name + ".png");
        const std::filesystem::path logFile = m_folder.path() / (name + ".log");
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + page, "--headless",
            "--frames", kFramesBound, "--snapshot", snapshotPath.string(), "--home", (m_folder.path() / name).string() };
        if (tapAt) {
            const std::filesystem::path drive = m_folder.path() / (name + ".jsonl");
            std::ofstream file(drive);
            for (int frame = 60; frame < 3600; frame += 60)
                file << R"({"frame": )" << frame << R"(, "tap": )" << tapAt << "}\n";
            arguments.insert(arguments.end(), { "--drive", drive.string() });
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        Child player(arguments, logFile);
        EXPECT_TRUE(player.started());
        EXPECT_TRUE(waitForLogText(logFile, "page: done", bound)) << readFile(logFile);
        const int status = stopPlayer(player);
        log = readFile(logFile);
        lines = pageLines(log);
        return status;
    }

    // Copies the last snapshot as `name`.png into the folder
    // OSTREL_KEEP_SNAPSHOTS names, for a person to look at; nothing without it.
    void keepSnapshot(const std::string& name) const
    {
        const char* keep = std::getenv("OSTREL_KEEP_SNAPSHOTS");
        if (!keep || !*keep)
            return;
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        std::filesystem::copy_file(snapshotPath, std::filesystem::path(keep) / (name + ".png"),
            std::filesystem::copy_options::overwrite_existing, error);
    }

    // Checks the last snapshot at each probe.
    void expectSnapshot(const std::vector<PixelProbe>& probes)
    {
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        ASSERT_EQ(image->width, kSnapshotWidth);
        ASSERT_EQ(image->height, kSnapshotHeight);
        for (const PixelProbe& probe : probes) {
            const size_t at = (static_cast<size_t>(probe.y) * static_cast<size_t>(image->width) + static_cast<size_t>(probe.x)) * 4;
            const int r = image->pixels[at], g = image->pixels[at + 1], b = image->pixels[at + 2];
            EXPECT_TRUE(std::abs(r - probe.r) <= 3 && std::abs(g - probe.g) <= 3 && std::abs(b - probe.b) <= 3)
                << probe.what << " at (" << probe.x << ", " << probe.y << "): " << r << "," << g << "," << b;
        }
    }

    // A coarse picture of the last snapshot, to compare with the same
    // reading of a reference browser's screenshot: 8 rows of 16 cells, each
    // the mark of the first of `classes` that the pixel at the cell's centre
    // is within 12 of on every channel, '?' for none.
    std::vector<std::string> snapshotGrid(const std::vector<ColourClass>& classes) const
    {
        constexpr int kColumns = 16;
        constexpr int kRows = 8;
        std::vector<std::string> grid;
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        if (!image || image->width != kSnapshotWidth || image->height != kSnapshotHeight)
            return grid;
        for (int row = 0; row < kRows; ++row) {
            const int y = (2 * row + 1) * kSnapshotHeight / (2 * kRows);
            std::string line;
            for (int column = 0; column < kColumns; ++column) {
                const int x = (2 * column + 1) * kSnapshotWidth / (2 * kColumns);
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)) * 4;
                char mark = '?';
                for (const ColourClass& colour : classes) {
                    if (std::abs(image->pixels[at] - colour.r) <= 12 && std::abs(image->pixels[at + 1] - colour.g) <= 12
                        && std::abs(image->pixels[at + 2] - colour.b) <= 12) {
                        mark = colour.mark;
                        break;
                    }
                }
                line += mark;
            }
            grid.push_back(line);
        }
        return grid;
    }

    // The runs with the batch stream off and on.
    static inline const std::vector<std::vector<std::string>> kStreamModes = { {}, { "--option", "nativeGLBatch=YES" } };

    std::filesystem::path snapshotPath;
    std::string log;
    std::vector<std::string> lines;

private:
    TempFolder m_folder;
    std::filesystem::path m_root = m_folder.path() / "site";
    int m_runs = 0;
};

} // namespace programtest
