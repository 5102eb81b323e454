// Runs the built ostrel-player headless on hostile pages served by the
// stand-in server (pages/hostile): a deep document and document.write in a
// loop, an entry page of megabytes, broken pictures and sounds, canvases of
// absurd sizes, arrays of the wrong kind, WebSocket messages that are too
// large or not UTF-8, storage names that try to leave the home folder,
// texture uploads at offsets near 2^31, a second batch writer. Each
// page prints a line per hostile step and "end" after the last, so a page
// that survives them all still runs; the test also checks that nothing
// outside the player's home folder changed. The durable-storage tests kill
// the player while a page writes its storage and a mini-game its files.

#include "ProgramTestSupport.h"
#include "engine/files/ZipFixture.h"
#include "os/gl/PngCodec.h"
#include "support/InvalidTextWebSocketServer.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::kPages;
using programtest::pageLines;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

using Bytes = std::string;

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that look random but are the same on every run.
Bytes noise(size_t length, uint32_t seed)
{
    Bytes bytes(length, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

Bytes bigEndian32(uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value) };
}

Bytes littleEndian(uint32_t value, int bytes)
{
    Bytes out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

Bytes pngChunk(const char* type, const Bytes& data)
{
    const Bytes typed = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return bigEndian32(static_cast<uint32_t>(data.size())) + typed + bigEndian32(static_cast<uint32_t>(crc));
}

// A PNG whose header declares width x height RGBA pixels, with the first
// rows' worth of image data (all zero) and an end chunk.
Bytes pngDeclaring(uint32_t width, uint32_t height)
{
    Bytes header = bigEndian32(width) + bigEndian32(height);
    header += Bytes { 8, 6, 0, 0, 0 };
    const Bytes rows((static_cast<size_t>(width) * 4 + 1) * 16, '\0');
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(length, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
        static_cast<uLong>(rows.size()));
    packed.resize(length);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", packed) + pngChunk("IEND", {});
}

void appendToBytes(void* context, void* data, int size)
{
    static_cast<Bytes*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The broken files the media page loads, written beside it.
void writeMediaFixtures(const fs::path& folder)
{
    // An opaque picture of noise, which compresses badly, so that half of
    // the file cuts the image data.
    gl::RgbaImage picture { 64, 64, {} };
    const Bytes pixels = noise(64 * 64 * 4, 7);
    picture.pixels.assign(pixels.begin(), pixels.end());
    for (size_t alpha = 3; alpha < picture.pixels.size(); alpha += 4)
        picture.pixels[alpha] = 255;
    ASSERT_TRUE(gl::writePngFile((folder / "ok.png").string(), picture));
    const Bytes png = readFile(folder / "ok.png");
    writeFile(folder / "truncated.png", png.substr(0, png.size() / 2));
    Bytes jpeg;
    ASSERT_TRUE(stbi_write_jpg_to_func(appendToBytes, &jpeg, 64, 64, 4, picture.pixels.data(), 90));
    writeFile(folder / "truncated.jpg", jpeg.substr(0, jpeg.size() / 2));
    writeFile(folder / "huge.png", pngDeclaring(60000, 60000));
    writeFile(folder / "empty.png", {});

    // A WAVE header that declares no channels, no rate and a data chunk of
    // almost 4 GiB, over 64 bytes.
    Bytes wav = "RIFF" + littleEndian(0xFFFFFFF0u, 4) + "WAVEfmt " + littleEndian(16, 4);
    wav += littleEndian(1, 2) + littleEndian(0, 2) + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(0, 2) +
        littleEndian(16, 2);
    writeFile(folder / "corrupt.wav", wav + "data" + littleEndian(0xFFFFFF00u, 4) + noise(64, 1));
    // An ID3 tag that claims the largest size, then one frame header over
    // noise.
    writeFile(folder / "corrupt.mp3", Bytes("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + noise(32, 2) + "\xff\xfb\x90" +
            Bytes(1, '\0') + noise(500, 3));
    // A first Ogg page with a broken header and a Vorbis packet of noise.
    writeFile(folder / "corrupt.ogg", Bytes("OggS\x00\x02", 6) + noise(20, 4) + "\x01\x1e\x01vorbis" + noise(300, 5));
}

// An entry page of several megabytes: elements nested 20000 deep, then
// 60000 paragraphs, then a script that counts what the parse made.
void writeLargePage(const fs::path& folder)
{
    constexpr int kDepth = 20000;
    constexpr int kParagraphs = 60000;
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script src=\"steps.js\"></script></head><body>";
    for (int i = 0; i < kDepth; ++i)
        page += "<div>";
    page += "<span id=\"deepest\">deep</span>";
    for (int i = 0; i < kDepth; ++i)
        page += "</div>";
    for (int i = 0; i < kParagraphs; ++i)
        page += "<p class=\"filler\">paragraph " + std::to_string(i) + " of a page far larger than any game needs</p>\n";
    page += "<script>runSteps([check('parsed', function () { return document.getElementsByTagName('span').length + ' ' +"
            " document.getElementsByClassName('filler').length + ' ' + document.getElementById('deepest').innerText; })]);"
            "</script></body></html>";
    writeFile(folder / "large.html", page);
}

// Every regular file below `root` with its size, except below the folders
// named in `skipped`.
std::map<std::string, uintmax_t> filesBelow(const fs::path& root, const std::vector<fs::path>& skipped)
{
    std::map<std::string, uintmax_t> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (std::find(skipped.begin(), skipped.end(), it->path()) != skipped.end()) {
            it.disable_recursion_pending();
            continue;
        }
        files[fs::relative(it->path(), root).string()] = it->is_regular_file() ? it->file_size() : 0;
    }
    return files;
}

struct HostilePage {
    const char* name;
    // The page and its query; "{echo}" and "{bad}" become the ports of the
    // stand-in server and of a server that sends text that is not UTF-8.
    const char* entry;
    std::vector<std::string> options;
    std::vector<std::string> printed;
    // Lines the engine log must hold: the refusals that name their limit.
    std::vector<std::string> logged;
};

void PrintTo(const HostilePage& page, std::ostream* out)
{
    *out << page.name;
}

// What the texture offsets page prints, with or without the batch stream:
// every sub-image at an offset that leaves the 4 x 4 texture is refused (the
// last place, one past the edge, included), as is every copy from a source
// whose far edge passes 2^31.
const std::vector<std::string> kTextureOffsetLines = [] {
    const std::string refused = "INVALID_VALUE,INVALID_VALUE,INVALID_VALUE,INVALID_VALUE,INVALID_VALUE,INVALID_VALUE";
    return std::vector<std::string> { "image 2x2", "array " + refused, "image " + refused, "2d canvas " + refused,
        "webgl canvas " + refused, "copy " + refused, "compressed " + refused,
        "copy from INVALID_VALUE,INVALID_VALUE,INVALID_VALUE", "copy level from INVALID_VALUE,INVALID_VALUE,INVALID_VALUE",
        "texture kept true", "inside NO_ERROR 100,100,100,100", "end" };
}();

const HostilePage kHostilePages[] = {
    { "document", "/hostile/dom.html", {},
        { "text caf%E9%20%u4F60%u597D", "deep build done", "deep search 1 true", "deep cycle 0 true", "deep drop 0",
            "write 20000", "end" },
        {} },
    { "large_entry_page", "/hostile/large.html", {}, { "parsed 1 60000 deep", "end" }, {} },
    { "pictures_and_sounds", "/hostile/media.html", {},
        { "image ok.png load 64x64", "drawn alpha 255", "image truncated.png load 64x64", "image truncated.jpg load 64x64",
            "image huge.png error", "image empty.png error", "image bad data url error", "audio corrupt.wav error",
            "audio corrupt.mp3 error", "audio corrupt.ogg error", "canvas 0,255,0,255", "end" },
        { "Could not load image 60000 x 60000 pixels exceed the limit image.maxPixels (268435456)" } },
    { "canvas", "/hostile/canvas.html", {},
        { "size zero 0x0 255,0,0,255 picture", "size negative 300x150 255,0,0,255 picture",
            "size huge 100000x100000 255,0,0,255 picture", "size huge without context data:image/png;base64,",
            "blue 0,0,255,255", "read into float32 0,0,255,255", "read into short 0,0,0", "read into dataview 0,0,0,0",
            "read into object ", "write float64 0,0,0,0", "write short int16 0,0,255,255", "write text 0,0,255,255",
            "paint int8 0,0,255,255", "paint uint16 0,0,255,255", "paint float64 0,0,255,255",
            "picture int16 data:image/png;base64,", "picture float32 true", "canvas 0,255,0,255", "end" },
        { "CanvasResize(100000, 100000) refused: 16384 x 16384 pixels exceed the limit canvas.maxPixels (16777216).",
            "toDataURL(100000, 100000) refused: the pixels exceed the limit canvas.maxPixels (16777216)." } },
    { "websocket", "/hostile/socket.html?echo={echo}&bad={bad}", { "--option", "webSocket.maxMessageBytes=4194304" },
        { "large text of 3145728", "large close 1005", "too large error", "too large close 1005", "invalid utf-8 error",
            "invalid utf-8 close 1005", "kinds text a..b", "kinds bytes 16", "kinds bytes 6", "kinds bytes 5",
            "kinds bytes 0", "kinds close 1005", "end" },
        { "WebSocket: a message over the limit webSocket.maxMessageBytes (4194304 bytes) ended the connection." } },
    { "storage_names", "/hostile/storage.html", {},
        { R"(database "q\"uote" opened)", R"(database "sq'uote" opened)", R"(database "a/b" error)",
            R"(database "../escape" error)", R"(database ".." error)", R"(database "sub/../../up" error)",
            R"(database "/rooted" opened)", R"(database "nul\u0000x" error)", R"(database "." error)",
            R"(database "" error)", R"(store "q\"uote" got "q\"uote")", R"(store "sq'uote" got "sq'uote")",
            R"(store "a/b" got "a/b")", R"(store "../escape" got "../escape")", R"(store ".." got "..")",
            R"(store "sub/../../up" got "sub/../../up")", R"(store "/rooted" got "/rooted")",
            R"(store "nul\u0000x" missing)", R"(store "." got ".")", R"(store "" missing)",
            R"(key "q\"uote" "value of q\"uote")", R"(key "sq'uote" "value of sq'uote")", R"(key "a/b" "value of a/b")",
            R"(key "../escape" "value of ../escape")", R"(key ".." "value of ..")",
            R"(key "sub/../../up" "value of sub/../../up")", R"(key "/rooted" "value of /rooted")",
            R"(key "nul\u0000x" "value of nul\u0000x")", R"(key "." "value of .")", R"(key "" "value of ")", "end" },
        {} },
    { "webgl_texture_offsets", "/hostile/webgl.html", {}, kTextureOffsetLines, {} },
    { "webgl_texture_offsets_batched", "/hostile/webgl.html", { "--option", "nativeGLBatch=YES" }, kTextureOffsetLines,
        {} },
    { "second_glbatch", "/hostile/glbatch.html", { "--option", "nativeGLBatch=YES" },
        { "before 255,0,0,255 255,0,0,255", "second writer ids true true",
            "engine writer 0,255,0,255 0,255,0,255", "second writer 0,0,255,255 0,0,255,255",
            "engine writer again 255,255,0,255 255,255,0,255", "end" },
        {} },
};

class HostilePageProgramTest : public ::testing::TestWithParam<HostilePage> {
protected:
    // The served pages are a copy in the watched folder, with the files the
    // test makes beside them.
    void SetUp() override
    {
        fs::create_directories(root());
        fs::copy(kPages / "hostile", root() / "hostile", fs::copy_options::recursive);
        writeMediaFixtures(root() / "hostile");
        writeLargePage(root() / "hostile");
    }

    fs::path watched() const { return folder.path() / "watched"; }
    fs::path root() const { return watched() / "root"; }
    fs::path home() const { return watched() / "home"; }

    TempFolder folder;
};

TEST_P(HostilePageProgramTest, EachHostileStepEndsInAnErrorOrARefusalAndThePageRunsOn)
{
    const HostilePage& page = GetParam();
    const auto before = filesBelow(folder.path(), { home() });
    {
        StandinServer server(root(), folder.path() / "server.log");
        ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
        testsupport::InvalidTextWebSocketServer bad(testsupport::InvalidTextWebSocketServer::Behaviour::KeepsConnection);
        std::string entry = server.origin() + page.entry;
        entry = std::regex_replace(entry, std::regex("\\{echo\\}"), server.origin().substr(server.origin().rfind(':') + 1));
        entry = std::regex_replace(entry, std::regex("\\{bad\\}"), std::to_string(bad.port()));

        const fs::path logFile = folder.path() / "player.log";
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", entry, "--headless", "--frames",
            programtest::kFramesBound, "--screen", "200x100", "--home", home().string() };
        arguments.insert(arguments.end(), page.options.begin(), page.options.end());
        Child player(arguments, logFile);
        ASSERT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLogText(logFile, "page: end")) << readFile(logFile);
        EXPECT_EQ(programtest::stopPlayer(player), 0);
    }

    const std::string log = readFile(folder.path() / "player.log");
    EXPECT_EQ(pageLines(log), page.printed) << log;
    for (const std::string& line : page.logged)
        EXPECT_NE(log.find(line), std::string::npos) << "not logged: " << line;
    // Only the logs, which the test writes, and the home folder may change.
    auto after = filesBelow(folder.path(), { home() });
    after.erase("player.log");
    after.erase("server.log");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Pages, HostilePageProgramTest, ::testing::ValuesIn(kHostilePages),
    [](const ::testing::TestParamInfo<HostilePage>& info) { return std::string(info.param.name); });

// The numbers after "page: <prefix>" in a log.
std::vector<int> idsAfter(const std::string& log, const std::string& prefix)
{
    std::vector<int> ids;
    for (const std::string& line : pageLines(log)) {
        if (line.rfind(prefix, 0) == 0)
            ids.push_back(std::stoi(line.substr(prefix.size())));
    }
    return ids;
}

// Twenty runs killed while they write, each carrying on from the last record
// the run before acknowledged; a run is killed once it has acknowledged a few
// more records (a count, never a time). A localStorage item counts as
// acknowledged two frames after it was set, when its frame's write is done. Then every record acknowledged in
// any run reads back whole: no write was lost and no store file was cut.
TEST(DurableStoragePageProgramTest, EveryRecordAcknowledgedBeforeAnyOfTwentyKillsIsReadAfterwards)
{
    TempFolder folder;
    StandinServer server(kPages, folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    auto start = [&](const std::string& query, const fs::path& logFile) {
        return std::make_unique<Child>(std::vector<std::string> { OSTREL_PLAYER_PROGRAM, "--entry",
                                           server.origin() + "/hostile/durable.html" + query, "--headless", "--frames",
                                           programtest::kFramesBound, "--screen", "200x100", "--home",
                                           (folder.path() / "home").string() },
            logFile);
    };

    constexpr int kKills = 20;
    constexpr int kRecordsPerRun = 8;
    int localCount = 0;
    int databaseCount = 0;
    // Each run starts at the first record that one of the stores has not
    // acknowledged yet.
    int from = 0;
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const fs::path writeLog = folder.path() / ("write" + std::to_string(run) + ".log");
        {
            auto writer = start("?write=" + std::to_string(from), writeLog);
            ASSERT_TRUE(writer->started());
            ASSERT_TRUE(programtest::waitForLogText(
                writeLog, "page: stored local " + std::to_string(from + kRecordsPerRun - 1)))
                << readFile(writeLog);
            EXPECT_EQ(writer->stopWith(SIGKILL), -1);
        }
        const std::string written = readFile(writeLog);
        const std::vector<int> local = idsAfter(written, "stored local ");
        const std::vector<int> database = idsAfter(written, "stored database ");
        ASSERT_FALSE(database.empty()) << written;
        ASSERT_EQ(database.front(), from) << written;
        ASSERT_EQ(local.front(), from) << written;
        localCount = std::max(localCount, local.back() + 1);
        databaseCount = std::max(databaseCount, database.back() + 1);
        from = std::min(local.back(), database.back()) + 1;
    }

    const fs::path readLog = folder.path() / "read.log";
    auto reader = start("?read=" + std::to_string(localCount) + "," + std::to_string(databaseCount), readLog);
    ASSERT_TRUE(reader->started());
    EXPECT_TRUE(programtest::waitForLogText(readLog, "page: end")) << readFile(readLog);
    EXPECT_EQ(programtest::stopPlayer(*reader), 0);
    const std::vector<std::string> expected = { "missing local []", "missing database []", "end" };
    EXPECT_EQ(pageLines(readFile(readLog)), expected) << readFile(readLog);
}

// The ids after "game: <prefix>" in a log.
std::vector<int> gameIdsAfter(const std::string& log, const std::string& prefix)
{
    std::vector<int> ids;
    const std::string marker = "game: " + prefix;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            ids.push_back(std::stoi(line.substr(at + marker.size())));
    }
    return ids;
}

// The files named `name` below `folder`.
std::vector<fs::path> filesNamed(const fs::path& folder, const std::string& name)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() == name)
            found.push_back(entry.path());
    }
    return found;
}

// The id of a whole record that durable-files.js wrote ("<id> " and its
// filler), or -1 for a cut or foreign text.
int wholeRecordId(const std::string& text)
{
    std::string filler;
    for (int i = 0; i < 40000; ++i)
        filler += "record ";
    const size_t space = text.find(' ');
    if (space == 0 || space == std::string::npos || text.compare(space + 1, std::string::npos, filler) != 0)
        return -1;
    return std::stoi(text.substr(0, space));
}

// The same for the game's files in both mini-game modes, ten kills each:
// every file a write call returned from reads back whole, and the file that
// every turn replaces holds one whole record, never a cut one.
TEST(DurableStoragePageProgramTest, EveryFileWrittenBeforeAnyOfTenKillsInEachMiniGameModeReadsBackWhole)
{
    TempFolder folder;
    const std::string game = readFile(kPages / "hostile" / "durable-files.js");
    ASSERT_FALSE(game.empty());
    const fs::path package = folder.path() / "durable.zip";
    ostrel::test::writeZip(package.string(),
        { { "game.js", game }, { "game.json", "{}" }, { "index.html", "<!DOCTYPE html><html><body></body></html>" } });

    for (const std::string mode : { "1", "2" }) {
        SCOPED_TRACE("runtime mode " + mode);
        auto start = [&](const std::string& launchOptions, const fs::path& logFile) {
            return std::make_unique<Child>(std::vector<std::string> { OSTREL_PLAYER_PROGRAM, "--entry",
                                               package.string(), "--headless", "--frames", programtest::kFramesBound,
                                               "--screen", "200x100", "--home",
                                               (folder.path() / ("home" + mode)).string(), "--option",
                                               "runtime.mode=" + mode, "--option", "wx.launchOptions=" + launchOptions },
                logFile);
        };
        constexpr int kKills = 10;
        constexpr int kRecordsPerRun = 6;
        int from = 0;
        for (int run = 0; run < kKills; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const fs::path writeLog = folder.path() / ("files" + mode + "-" + std::to_string(run) + ".log");
            {
                auto writer = start(R"({"write":)" + std::to_string(from) + "}", writeLog);
                ASSERT_TRUE(writer->started());
                ASSERT_TRUE(programtest::waitForLogText(
                    writeLog, "game: stored file " + std::to_string(from + kRecordsPerRun - 1)))
                    << readFile(writeLog);
                EXPECT_EQ(writer->stopWith(SIGKILL), -1);
            }
            const std::vector<int> stored = gameIdsAfter(readFile(writeLog), "stored file ");
            ASSERT_FALSE(stored.empty());
            ASSERT_EQ(stored.front(), from);
            from = stored.back() + 1;
            // The replaced file right after the kill: the last record the game
            // was told is stored, or the one it was writing, and whole.
            const std::vector<fs::path> latest = filesNamed(folder.path() / ("home" + mode), "latest.txt");
            ASSERT_EQ(latest.size(), 1u);
            const int latestId = wholeRecordId(readFile(latest.front()));
            EXPECT_TRUE(latestId == from - 1 || latestId == from) << latestId;
        }

        const fs::path readLog = folder.path() / ("files" + mode + "-read.log");
        auto reader = start(R"({"read":)" + std::to_string(from) + "}", readLog);
        ASSERT_TRUE(reader->started());
        EXPECT_TRUE(programtest::waitForLogText(readLog, "game: end")) << readFile(readLog);
        EXPECT_EQ(programtest::stopPlayer(*reader), 0);
        const std::string log = readFile(readLog);
        EXPECT_NE(log.find("game: missing files []"), std::string::npos) << log;
        EXPECT_NE(log.find("game: latest whole"), std::string::npos) << log;
    }
}

} // namespace
