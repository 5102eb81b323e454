#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include "os/foundation/Crypto.h"
#include "os/gl/PngCodec.h"
#include "os/ui/Image.h"
#include "os/ui/PhotoAlbum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readDump;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

// The player's text before the photo, and two members' texts that arrive
// below it.
constexpr const char* kAbove = "看我拍的";
constexpr const char* kFirstBelow = "照片真好看";
constexpr const char* kSecondBelow = "下次一起去那里拍照吧，顺便带上相机";

// The album's photo: 400 × 291, orange on the left half and blue on the
// right, as a player's picture would be (the app turns it into the JPEG it
// sends).
constexpr std::array<uint8_t, 3> kOrange { 255, 140, 0 };
constexpr std::array<uint8_t, 3> kBlue { 30, 90, 220 };

// Where on the photo's row a tap lands on the photo: this far right of the
// row's centre, the photo standing beside the player's avatar on the right.
constexpr int kPhotoTapOffset = 80;

bool writeAlbumPhoto(const std::filesystem::path& path)
{
    constexpr int kWidth = 400;
    // Its row in the chat is then a fraction of a pixel high.
    constexpr int kHeight = 291;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::array<uint8_t, 3>& colour = x < kWidth / 2 ? kOrange : kBlue;
            rgba.insert(rgba.end(), { colour[0], colour[1], colour[2], 255 });
        }
    }
    const auto image = ui::Image::imageWithPixels(kWidth, kHeight, std::move(rgba));
    const std::vector<uint8_t> png = image ? ui::imagePNGRepresentation(*image) : std::vector<uint8_t>();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return !png.empty() && out.good();
}

// Another member's picture: the JPEG a player's app makes of a 300 × 200
// green picture, in Base64 as the service's control takes it whole.
constexpr int kBrokenWidth = 300;
constexpr int kBrokenHeight = 200;

std::string memberPictureBase64(size_t& bytes)
{
    std::vector<uint8_t> rgba;
    for (int pixel = 0; pixel < kBrokenWidth * kBrokenHeight; ++pixel)
        rgba.insert(rgba.end(), { 40, 170, 90, 255 });
    const auto image = ui::Image::imageWithPixels(kBrokenWidth, kBrokenHeight, std::move(rgba));
    const std::vector<uint8_t> jpeg = image ? ui::imageJPEGRepresentation(*image, 0.75) : std::vector<uint8_t>();
    bytes = jpeg.size();
    return foundation::base64Encode(jpeg.data(), jpeg.size());
}

// The upload id in an image record's URL: the path's part after the IM
// service's media prefix.
std::string uploadIdOf(const nlohmann::json& message)
{
    const nlohmann::json images = message.value("images", nlohmann::json::array());
    const std::string url = images.empty() ? std::string() : images[0].value("url", "");
    const std::string prefix = "/im/media/";
    const size_t at = url.find(prefix);
    if (at == std::string::npos)
        return {};
    const std::string rest = url.substr(at + prefix.size());
    return rest.substr(0, rest.find('/'));
}

struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(const Frame& other) const
    {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width
            && other.y + other.height <= y + height;
    }
};

Frame frameOf(const nlohmann::json& node)
{
    const nlohmann::json frame = node.is_object() ? node.value("frame", nlohmann::json()) : nlohmann::json();
    if (!frame.is_array() || frame.size() != 4)
        return {};
    return { frame[0].get<double>(), frame[1].get<double>(), frame[2].get<double>(), frame[3].get<double>() };
}

// Every shown view of the dumped tree of that class.
void collectClass(const nlohmann::json& node, const std::string& name, std::vector<const nlohmann::json*>& found)
{
    if (node.is_array()) {
        for (const nlohmann::json& child : node)
            collectClass(child, name, found);
        return;
    }
    if (!node.is_object() || node.value("hidden", false) || node.value("alpha", 1.0) == 0)
        return;
    if (node.value("class", "") == name)
        found.push_back(&node);
    if (node.contains("subviews"))
        collectClass(node["subviews"], name, found);
}

// The bubble around a shown text: the smallest image view holding the
// text's frame.
std::optional<Frame> bubbleAround(const nlohmann::json& dump, const Frame& text)
{
    std::vector<const nlohmann::json*> images;
    collectClass(dump, "ImageView", images);
    std::optional<Frame> bubble;
    for (const nlohmann::json* image : images) {
        const Frame frame = frameOf(*image);
        if (image->contains("image") && frame.contains(text)
            && (!bubble || frame.width * frame.height < bubble->width * bubble->height))
            bubble = frame;
    }
    return bubble;
}

struct Pixel {
    int red, green, blue;
};

Pixel pixelAt(const gl::RgbaImage& picture, int x, int y)
{
    const uint8_t* pixel = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
    return { pixel[0], pixel[1], pixel[2] };
}

// How many pixels on the lines that cross a bubble's seams differ from its
// body's colour. The seams lie 10 points in from each edge; the lines run 5
// points in, inside the caps and clear of the rounded corners and the rim,
// and skip the text.
int seamFaults(const gl::RgbaImage& picture, const Frame& bubble, const Frame& text, double scale)
{
    const Pixel body = pixelAt(picture, static_cast<int>((bubble.x + 5) * scale), static_cast<int>((bubble.y + 5) * scale));
    int faults = 0;
    const auto check = [&](double x, double y) {
        if (x >= text.x - 1 && x <= text.x + text.width + 1 && y >= text.y - 1 && y <= text.y + text.height + 1)
            return;
        const int px = static_cast<int>(x * scale);
        const int py = static_cast<int>(y * scale);
        const Pixel pixel = pixelAt(picture, px, py);
        if (std::abs(pixel.red - body.red) > 6 || std::abs(pixel.green - body.green) > 6
            || std::abs(pixel.blue - body.blue) > 6) {
            if (faults++ < 6)
                ADD_FAILURE() << "pixel " << px << ", " << py << " is " << pixel.red << " " << pixel.green << " "
                              << pixel.blue << ", the body " << body.red << " " << body.green << " " << body.blue;
        }
    };
    const double step = 0.5 / scale;
    for (double x = bubble.x + 4; x <= bubble.x + bubble.width - 4; x += step) {
        check(x, bubble.y + 5);
        check(x, bubble.y + bubble.height - 5);
    }
    for (double y = bubble.y + 4; y <= bubble.y + bubble.height - 4; y += step) {
        check(bubble.x + 5, y);
        check(bubble.x + bubble.width - 5, y);
    }
    return faults;
}

// The shown image views of a dumped tree whose picture has that size.
std::vector<const nlohmann::json*> imageViewsShowing(const nlohmann::json& tree, int width, int height)
{
    std::vector<const nlohmann::json*> views;
    collectClass(tree, "ImageView", views);
    std::erase_if(views, [&](const nlohmann::json* view) {
        return view->value("image", nlohmann::json()) != nlohmann::json::array({ width, height });
    });
    return views;
}

// The row of the message from that sender: the image row holding its name.
const nlohmann::json* imageRowFrom(const nlohmann::json& tree, const std::string& name)
{
    std::vector<const nlohmann::json*> rows;
    collectClass(tree, "ImageMessageCell", rows);
    for (const nlohmann::json* row : rows) {
        if (dumpFind(*row, "text", name))
            return row;
    }
    return nullptr;
}

// The owner's broken picture in the dumped chat and viewer: the row shows
// the kit's 60-point placeholder where the picture would be, under the
// owner's name, and the viewer shows it on black, filling no more than it.
void expectBrokenPictureShownAsPlaceholder(const std::string& rowDump, const std::string& viewerDump)
{
    const nlohmann::json chat = readDump(rowDump);
    const nlohmann::json* row = imageRowFrom(chat, "im-owner");
    ASSERT_TRUE(row) << chat.dump();
    const std::vector<const nlohmann::json*> marks = imageViewsShowing(*row, 60, 60);
    ASSERT_EQ(marks.size(), 1u) << row->dump();
    // The mark's view is the picture's place: as wide as the row's picture
    // would be (0.4 of the panel), with the drive's tap inside it.
    const Frame place = frameOf(*marks.front());
    EXPECT_GT(place.width, 60);
    const nlohmann::json* name = dumpFind(*row, "text", "im-owner");
    ASSERT_TRUE(name);
    const Frame label = frameOf(*name);
    const Frame tap { label.x + label.width / 2 + 40, label.y + label.height / 2 + 50, 0, 0 };
    EXPECT_TRUE(place.contains(tap)) << marks.front()->dump();

    const nlohmann::json viewer = readDump(viewerDump);
    std::vector<const nlohmann::json*> shown = imageViewsShowing(viewer, 60, 60);
    std::erase_if(shown, [](const nlohmann::json* view) { return frameOf(*view).width < 400; });
    EXPECT_EQ(shown.size(), 1u) << viewer.dump();
}

// As run.sh starts the stand-ins, the demo player writes and sends a photo
// from the album into the game's group; two members' texts arrive below it.
// The stretched bubbles that the photo's row leaves at fractional places
// show no seam between their parts. A tap on the photo
// opens the viewer on the photo, not on black: the app keeps what it sends
// as JPEG. A tap on the group's join tip does nothing.
//
// Then, while the player is on the list, the owner posts a picture that the
// service hands over cut short: the reopened chat shows the kit's
// placeholder in its row and in its viewer, keeps no broken file, and the
// next opening fetches the picture again and shows it.
TEST(GameClientPhotoProgramTest, ASentPhotoOpensInTheViewerAndTheBubblesBelowItShowNoSeams)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path album = run.home() / "Library" / "PhotoAlbum";
    std::filesystem::create_directories(album);
    ASSERT_TRUE(writeAlbumPhoto(album / "photo.png"));
    const auto file = [&](const std::string& name) { return (run.folder() / name).string(); };

    const auto cue = [&](const std::string& name) {
        return R"({"after": 1, "wait": {"file": ")" + file(name) + R"(", "frames": 30000}})" "\n";
    };
    std::string drive = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    // The join tip's row: its text in the middle, then beside it.
    drive += R"({"after": 1, "wait": {"text": "加入群组", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"class": "SystemMessageCell"}})" "\n"
             R"({"after": 30, "tap": {"class": "SystemMessageCell", "offset": [130, 0]}})" "\n"
             R"({"after": 60, "snapshot": ")" + file("tip-tapped.png") + R"("})" "\n"
             R"({"after": 1, "dump": ")" + file("tip-tapped.json") + R"("})" "\n";
    drive += R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
             R"({"after": 5, "type": ")" + std::string(kAbove) + R"("})" "\n"
             R"({"after": 5, "key": "return"})" "\n"
             R"({"after": 1, "wait": {"text": ")" + std::string(kAbove) + R"(", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"id": "chatInput.more"}})" "\n"
             R"({"after": 30, "tap": {"id": "photo"}})" "\n"
             R"({"after": 1, "wait": {"text": "photo.png", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "photo.png"}})" "\n"
             R"({"after": 1, "wait": {"gone": "photo.png", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"text": ")" + std::string(kSecondBelow) + R"(", "frames": 7200}})" "\n"
             // A tap on the list beside the first text puts the more panel
             // away; a drag brings the photo's row down into view.
             R"({"after": 30, "tap": {"text": ")" + std::string(kFirstBelow) + R"(", "offset": [150, 0]}})" "\n"
             R"({"after": 60, "swipe": {"from": [205, 100], "to": [205, 215], "frames": 30}})" "\n"
             R"({"after": 120, "snapshot": ")" + file("chat.png") + R"("})" "\n"
             R"({"after": 1, "dump": ")" + file("chat.json") + R"("})" "\n"
             R"({"after": 1, "tap": {"class": "ImageMessageCell", "offset": [)" + std::to_string(kPhotoTapOffset)
             + R"(, 0]}})" "\n"
             R"({"after": 90, "snapshot": ")" + file("viewer.png") + R"("})" "\n"
             R"({"after": 1, "dump": ")" + file("viewer.json") + R"("})" "\n";
    // The viewer closes on a tap; back on the list the player waits for the
    // owner's picture, and opens the chat on it.
    const auto toList = [&](const std::string& dump) {
        return R"({"after": 1, "tap": [406, 187]})" "\n"
               R"({"after": 60, "tap": {"id": "groupChat.back"}})" "\n"
               R"({"after": 1, "wait": {"text": "群聊列表", "frames": 3600}})" "\n"
               R"({"after": 60, "dump": ")" + file(dump) + R"("})" "\n";
    };
    const std::string intoChat = R"({"after": 30, "tap": {"text": "Ostrel Demo 官方群"}})" "\n"
                                 R"({"after": 1, "wait": {"text": "im-owner", "frames": 3600}})" "\n";
    drive += toList("on-list.json") + cue("posted") + intoChat +
             R"({"after": 120, "snapshot": ")" + file("broken-row.png") + R"("})" "\n"
             R"({"after": 1, "dump": ")" + file("broken-row.json") + R"("})" "\n"
             R"({"after": 1, "tap": {"text": "im-owner", "offset": [40, 50]}})" "\n"
             R"({"after": 120, "snapshot": ")" + file("broken-viewer.png") + R"("})" "\n"
             R"({"after": 1, "dump": ")" + file("broken-viewer.json") + R"("})" "\n"
             + toList("on-list-again.json") + cue("whole") + intoChat +
             R"({"after": 120, "snapshot": ")" + file("refetched.png") + R"("})" "\n"
             R"({"after": 1, "dump": ")" + file("refetched.json") + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] { return !groupMessages(run.origin(), kGameGroup, "image").empty() || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    for (const char* text : { kFirstBelow, kSecondBelow }) {
        ASSERT_TRUE(postControl(run.origin(), "message",
            { { "sender", "im-admin" }, { "groupID", kGameGroup }, { "elemType", "text" }, { "text", text } }));
    }
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { file("tip-tapped.png"), file("chat.png"), file("viewer.png"), file("chat.json"),
        file("viewer.json"), file("broken-row.png"), file("broken-viewer.png"), file("refetched.png") } };
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(file("on-list.json")) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    // What went up is the JPEG the app made of the photo.
    const auto images = groupMessages(run.origin(), kGameGroup, "image");
    ASSERT_EQ(images.size(), 1u);

    // The owner's picture; the service hands over its files cut in half
    // twice, as the row and the viewer fetch them.
    size_t pictureBytes = 0;
    ASSERT_TRUE(postControl(run.origin(), "message",
        { { "sender", "im-owner" }, { "groupID", kGameGroup }, { "elemType", "image" },
            { "picture", memberPictureBase64(pictureBytes) } }));
    const auto pictures2 = groupMessages(run.origin(), kGameGroup, "image");
    ASSERT_EQ(pictures2.size(), 2u);
    const std::string upload = uploadIdOf(pictures2.back());
    ASSERT_FALSE(upload.empty()) << pictures2.back().dump();
    ASSERT_TRUE(postControl(run.origin(), "cutMedia", { { "uuid", upload }, { "bytes", pictureBytes / 2 }, { "times", 2 } }));
    std::ofstream(file("posted")) << "go\n";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(file("on-list-again.json")) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    // No broken file stays on the device under the picture's names.
    const std::filesystem::path imageFolder = run.home() / "Documents" / "com_tencent_imsdk_data" / "image";
    const auto keptFiles = [&] {
        int kept = 0;
        for (const std::filesystem::path& folder : { imageFolder, run.home() / "Library" / "Caches" }) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                kept += entry.path().filename().string().find(upload) != std::string::npos ? 1 : 0;
        }
        return kept;
    };
    EXPECT_EQ(keptFiles(), 0);
    // Whole from now on, whatever was cut.
    ASSERT_TRUE(postControl(run.origin(), "cutMedia", { { "uuid", upload }, { "bytes", 0 }, { "times", 0 } }));
    std::ofstream(file("whole")) << "go\n";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(file("refetched.json")) || driveFailed(run); }));
    ASSERT_FALSE(driveFailed(run)) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    EXPECT_GE(keptFiles(), 1);
    const std::string log = run.logText();
    EXPECT_EQ(log.find("Not a PNG file"), std::string::npos) << log;

    // The screen is 812 × 375 points at scale 2.
    constexpr double kScale = 2;
    const std::optional<gl::RgbaImage> chat = gl::readPngFile(file("chat.png"));
    ASSERT_TRUE(chat.has_value());
    ASSERT_EQ(chat->width, 1624);
    const nlohmann::json dump = readDump(file("chat.json"));
    const nlohmann::json* chatView = findClass(dump, "HVGameChatView");
    ASSERT_TRUE(chatView) << dump.dump();
    const nlohmann::json& chatTree = *chatView;
    // The bubbles wholly on the message list (the drag moves some off it).
    std::vector<const nlohmann::json*> lists;
    collectClass(chatTree, "TableView", lists);
    const auto list = std::find_if(lists.begin(), lists.end(), [](const nlohmann::json* node) { return findClass(*node, "TextMessageCell"); });
    ASSERT_NE(list, lists.end());
    int checked = 0;
    int fractional = 0;
    for (const char* text : { kAbove, kFirstBelow, kSecondBelow }) {
        SCOPED_TRACE(text);
        const nlohmann::json* label = dumpFind(chatTree, "text", text);
        if (!label)
            continue;
        const Frame textFrame = frameOf(*label);
        const std::optional<Frame> bubble = bubbleAround(chatTree, textFrame);
        ASSERT_TRUE(bubble.has_value());
        if (!frameOf(**list).contains(*bubble))
            continue;
        ++checked;
        const double top = bubble->y * kScale;
        if (std::abs(top - std::round(top)) > 0.05)
            ++fractional;
        EXPECT_EQ(seamFaults(*chat, *bubble, textFrame, kScale), 0);
    }
    EXPECT_GE(checked, 1);
    // Beside the photo's row, a fraction of a pixel high, bubbles stand
    // between pixels, where the seams showed.
    EXPECT_GT(fractional, 0);
    // The drive's tap, beside the row's centre, lands on the photo.
    const nlohmann::json* row = findClass(chatTree, "ImageMessageCell");
    ASSERT_TRUE(row);
    std::vector<const nlohmann::json*> rowImages;
    collectClass(*row, "ImageView", rowImages);
    const Frame rowFrame = frameOf(*row);
    const Frame tap { rowFrame.x + rowFrame.width / 2 + kPhotoTapOffset, rowFrame.y + rowFrame.height / 2, 0, 0 };
    EXPECT_TRUE(std::any_of(rowImages.begin(), rowImages.end(), [&](const nlohmann::json* image) {
        return image->value("image", nlohmann::json()) == nlohmann::json::array({ 400, 291 }) && frameOf(*image).contains(tap);
    })) << row->dump();

    // The viewer shows the photo fitted: orange on its left half, blue on
    // its right, where a page that could not read the file stayed black.
    const std::optional<gl::RgbaImage> viewer = gl::readPngFile(file("viewer.png"));
    ASSERT_TRUE(viewer.has_value());
    const nlohmann::json viewerTree = readDump(file("viewer.json"));
    std::vector<const nlohmann::json*> imageViews;
    collectClass(viewerTree, "ImageView", imageViews);
    const nlohmann::json* shown = nullptr;
    for (const nlohmann::json* view : imageViews) {
        if (view->contains("image") && frameOf(*view).width >= 400)
            shown = view;
    }
    ASSERT_TRUE(shown) << viewerTree.dump();
    EXPECT_EQ((*shown)["image"], nlohmann::json::array({ 400, 291 }));
    const Frame frame = frameOf(*shown);
    const double fit = std::min(frame.width / 400, frame.height / 291);
    const double midX = frame.x + frame.width / 2;
    const double midY = frame.y + frame.height / 2;
    for (const auto& [offset, colour] : { std::pair { -100.0, kOrange }, std::pair { 100.0, kBlue } }) {
        const Pixel pixel = pixelAt(*viewer, static_cast<int>((midX + offset * fit) * kScale), static_cast<int>(midY * kScale));
        EXPECT_NEAR(pixel.red, colour[0], 24) << offset;
        EXPECT_NEAR(pixel.green, colour[1], 24) << offset;
        EXPECT_NEAR(pixel.blue, colour[2], 24) << offset;
    }

    // The taps on the join tip showed nothing and left the chat as it was.
    for (const nlohmann::json& line : gameclienttest::transcriptLines(run.transcript()))
        EXPECT_NE(line.value("kind", ""), "alert") << line.dump();
    const nlohmann::json tipDump = readDump(file("tip-tapped.json"));
    const nlohmann::json* tipChat = findClass(tipDump, "HVGameChatView");
    ASSERT_TRUE(tipChat) << tipDump.dump();
    EXPECT_EQ(countTexts(*tipChat, "加入群组"), 1);
    expectBrokenPictureShownAsPlaceholder(file("broken-row.json"), file("broken-viewer.json"));

    // Opened again, the row fetched the picture whole and shows it.
    const nlohmann::json refetched = readDump(file("refetched.json"));
    const nlohmann::json* wholeRow = imageRowFrom(refetched, "im-owner");
    ASSERT_TRUE(wholeRow) << refetched.dump();
    EXPECT_FALSE(imageViewsShowing(*wholeRow, kBrokenWidth, kBrokenHeight).empty()) << wholeRow->dump();
    EXPECT_TRUE(imageViewsShowing(*wholeRow, 60, 60).empty()) << wholeRow->dump();
}

} // namespace
