// The assembled bundle against the code that reads it: every image a page
// asks for is there, drawn at both scales, with something to see, and no two
// names share one picture unless the drawing table says they are the same.

#include "ImageRequestScan.h"

#include "tools/draw-images/HVSDKResourceImages.h"
#include "tools/draw-images/ImKitImages.h"
#include "tools/draw-images/ImKitInputImages.h"
#include "tools/draw-images/VoiceEffectImages.h"
#include "tools/draw-images/VoiceRoomSeatImages.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <map>
#include <sstream>

namespace drawimages {
namespace {

namespace fs = std::filesystem;

const fs::path kBundle = OSTREL_BUNDLE_DIR;
// The trailing slash is needed because the string is used two ways: joined to kBundle as a
// directory, and put straight in front of a file's name to form the keys that tableRows() holds.
const std::string kSDKBundle = "HVSDKResource.bundle/";

// The SDK lookups that build their names, and where those names are written
// (an empty file: the file of the call).
const std::vector<IndirectLookup>& indirectLookups()
{
    // A row is tied to its call by the file and by the exact text of the first argument, so
    // renaming a variable at the call means changing its row too. Rows may share one call, as the
    // two for "image" in HVContinuousTouchHomeView.cpp do, and each adds the names its own pattern
    // finds. A numbered row ends in its first number: with kAvatarCount = 3 the row starting at 1
    // would give chat_group_avatar_1 to chat_group_avatar_3.
    static const std::vector<IndirectLookup> rows = {
        { "platform/voice_rooms/HVVoiceInteractionRoomView.cpp", "image", "", R"re(addItem\("([^"]+)")re" },
        { "platform/voice_rooms/HVVoiceEffectViewModel.cpp", "rows[i].imageName", "",
            R"re(\{ "[^"]+", "(voice_setting_\w+)" \})re" },
        { "platform/voice_rooms/HVVoiceEffectViewModel.cpp", "std::string(rows[i].imageName) + \"_sel\"", "",
            R"re(\{ "[^"]+", "(voice_setting_\w+)" \})re", "", "_sel" },
        { "platform/touch_tools/HVTouchPlanSettingView.cpp", "image", "", R"re(planSettingTopButton\("([^"]+)")re" },
        { "platform/touch_tools/HVContinuousTouchHomeView.cpp", "image", "", R"re(homeBarIcon\("([^"]+)")re" },
        { "platform/touch_tools/HVContinuousTouchHomeView.cpp", "image", "",
            R"re(homeCreateButton\("[^"]*", "([^"]+)")re" },
        { "platform/touch_tools/HVPointToolBar.cpp", "image", "", R"re(addBarButton\("[^"]*", "([^"]+)")re" },
        { "platform/touch_tools/HVTouchRecordReplayBar.cpp", "look.image", "", R"re(\{ "(\w+)", "[^"]*" \})re" },
        { "platform/touch_tools/HVContinuousVideoView.cpp", "name", "", R"re(setPlayButtonImage\("([^"]+)")re" },
        { "platform/touch_tools/HVTouchGuideView.cpp", "name", "", R"re(guideImage\("([^"]+)")re" },
        { "platform/pay/HVPayMethodCell.cpp", "row.icon", "platform/pay/HVPayMethodCellData.cpp",
            R"re(\{ \d+, "[^"]*", "[^"]*", "([^"]+)" \})re" },
        { "platform/account/HVRealNameInfoView.cpp", "look.icon", "", R"re(return \{ "([^"]+)")re" },
        { "platform/account/HVRealNameInfoView.cpp", "\"loading/loading_\" + std::to_string(i)", "",
            R"re(kStatusLoadingFrames = (\d+);)re", "loading/loading_", "", 0 },
        { "platform/login/HVLoginControls.cpp", "name", "", R"re(setResizedImage\([^,]+, "([^"]+)")re" },
        { "platform/login/HVAutoLoginView.cpp", "\"loading/loading_\" + std::to_string(i)", "",
            R"re(kLoadingFrames = (\d+);)re", "loading/loading_", "", 0 },
        { "platform/login/HVAccountLoginView.cpp", "name", "", R"re(setSmallImage\([^,]+, "([^"]+)")re" },
        { "platform/usercenter/HVNoticeView.cpp", "imageName", "", R"re(noticeArrowButton\("([^"]+)")re" },
        { "platform/usercenter/HVInterfaceController.cpp", "name", "", R"re(setImageNamed\([^,]+, "([^"]+)")re" },
        { "platform/usercenter/HVInterfaceController.cpp", "name", "", R"re(setTemplateImage\([^,]+, "([^"]+)")re" },
        { "platform/usercenter/HVUserPageView.cpp", "name", "", R"re(userPageImageView\("([^"]+)")re" },
        { "platform/usercenter/HVUserPageView.cpp", "iconName", "", R"re(balanceLine\("([^"]+)")re" },
        { "platform/usercenter/HVSegmentView.cpp", "kSegmentImages[index]", "",
            R"re(kSegmentImages\[[^\]]*\] = \{([^}]*)\})re" },
        { "platform/usercenter/HVUserPageCell.cpp", "m_cellData->imageName",
            "platform/usercenter/HVUserPageCellData.cpp",
            R"re(\{ "[^"]*", "#[0-9A-Fa-f]{6}", "([^"]+)")re" },
        { "platform/usercenter/HVSuspensionTipsView.cpp", "name", "", R"re(tintedTipsImage\("([^"]+)")re" },
        { "platform/usercenter/HVServiceCell.cpp", "icon", "platform/usercenter/HVServiceCellData.cpp",
            R"re(return "(service_\w+)";)re" },
        { "platform/usercenter/HVShakeAlertView.cpp", "name", "", R"re(setCheckBoxImage\([^,]+, "([^"]+)")re" },
        { "platform/im_groups/HVGameChatView.cpp", "image", "", R"re(makeBarButton\("([^"]+)")re" },
        { "platform/im_groups/HVGroupEnterView.cpp", "icon", "", R"re(makeTitleLabel\("([^"]+)")re" },
        { "platform/im_groups/HVChatPageView.cpp", "image", "", R"re(makeHeaderButton\("([^"]+)")re" },
        { "platform/im_groups/HVGroupCreateView.cpp", "\"chat_group_avatar_\" + std::to_string(number)",
            "platform/im_groups/HVGroupCreateView.h",
            R"re(kAvatarCount = (\d+);)re", "chat_group_avatar_", "", 1 },
        { "platform/core/HVRefresh.cpp", "\"loading/loading_\" + std::to_string(frame)", "",
            R"re(kLoadingFrames = (\d+);)re", "loading/loading_", "", 0 },
        { "platform/core/HVEmptyViewHelper.cpp", "imageName", "", R"re(emptyView\("([^"]+)")re" },
        { "platform/core/HVProgressHUD.cpp", "\"progress/\" + icon", "",
            R"re(hv_show\([^,]+, "([^"]+)")re", "progress/", "" },
        { "platform/sdk/HovaneSDK.cpp", "name", "", R"re(setConfigImage\([^,]+, "([^"]+)")re" },
    };
    return rows;
}

// Puts every call on a line of its own, so that one failing run shows all the rows still to be
// written.
std::string describe(const std::vector<IndirectCall>& calls)
{
    std::ostringstream text;
    for (const IndirectCall& call : calls)
        text << call.file << ": a lookup of (" << call.argument << ") that no row of indirectLookups() explains\n";
    return text.str();
}

// The files an image may be read from, as its lookup tries them.
std::vector<fs::path> candidateFiles(const RequestedImage& image)
{
    const fs::path sdk = kBundle / kSDKBundle;
    // The lists are meant differently: an SDK image needs all the files returned for it, while the
    // app's list holds alternatives of which one is enough. The test that walks the requests makes
    // that distinction.
    switch (image.lookup) {
    case ImageLookup::SDKScaled:
        return { sdk / (image.name + "@2x.png"), sdk / (image.name + "@3x.png") };
    case ImageLookup::SDKPlain:
        return { sdk / (image.name + ".png") };
    case ImageLookup::AppNamed:
        break;
    }
    return { kBundle / (image.name + ".png"), kBundle / (image.name + "@2x.png"), kBundle / (image.name + "@3x.png") };
}

// Reads in binary so that the pictures compare byte for byte. A file that cannot be opened comes
// back as an empty string, not as an error.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every PNG of the SDK's bundle, by its name relative to the bundle.
std::map<std::string, fs::path> sdkPictures()
{
    std::map<std::string, fs::path> pictures;
    // The iterator throws when the SDK's bundle is not there, so a missing bundle ends the test
    // instead of giving it an empty map to pass on.
    for (const auto& entry : fs::recursive_directory_iterator(kBundle / kSDKBundle)) {
        // The keys keep their scale and extension, as in "loading/loading_0.png", and rowOfFile()
        // counts on that ".png" ending. Being a sorted map, it also gives the tests the same order
        // on each run.
        if (entry.is_regular_file() && entry.path().extension() == ".png")
            pictures[fs::relative(entry.path(), kBundle / kSDKBundle).generic_string()] = entry.path();
    }
    return pictures;
}

// The drawing tables' rows, by bundle path without scale or extension.
std::map<std::string, DrawnImage> tableRows()
{
    std::map<std::string, DrawnImage> rows;
    // When two tables hold a row for the same path, the one from the table later in this list
    // replaces the earlier one.
    for (auto table : { hvSDKResourceImages, imKitImages, imKitInputImages, voiceEffectImages, voiceRoomSeatImages }) {
        // Moving the row is sound although its path is the key: std::move only casts, and the key
        // is copied from image.path before the assignment empties the row.
        for (DrawnImage& image : table())
            rows[image.path] = std::move(image);
    }
    return rows;
}

// "name@2x.png" → "name": the row a file was drawn from.
std::string rowOfFile(const std::string& file)
{
    // Cuts the four characters of ".png" without looking at them, so the name must end that way; a
    // name shorter than four characters would make the length wrap around.
    std::string stem = file.substr(0, file.size() - 4);
    // A picture without a scale, such as "loading/loading_0.png", keeps its whole stem, since the
    // SDK's plain lookups are drawn under that name.
    if (stem.ends_with("@2x") || stem.ends_with("@3x"))
        stem.resize(stem.size() - 3);
    return stem;
}

// The first row of the chain of samePictureAs that starts at `path`.
std::string firstOfSamePicture(const std::map<std::string, DrawnImage>& rows, std::string path)
{
    // With a row a that names b, and b that names c, the walk from a ends at c, and so does the
    // walk from b. The rows must not form a circle, as the loop ends only at a row that names no
    // other or at a path without a row.
    for (auto row = rows.find(path); row != rows.end() && !row->second.samePictureAs.empty();
         row = rows.find(path))
        path = row->second.samePictureAs;
    // A path that has no row comes back unchanged, so a file the tables do not know counts as the
    // same picture only as itself.
    return path;
}

TEST(BundleImagesTest, EveryLookupOfTheCodeIsAccountedFor)
{
    const ScanResult scan = scanRequestedImages(OSTREL_SOURCE_DIR, indirectLookups());
    EXPECT_TRUE(scan.unexplained.empty()) << describe(scan.unexplained);
    // A row that finds nothing must fail here, because its images would otherwise drop out of the
    // bundle check below without notice.
    for (const IndirectLookup& row : scan.emptyRows)
        ADD_FAILURE() << "the names of (" << row.argument << ") in " << row.callFile << " are no longer found in "
                      << row.namesFile;
    // Keeps the test from passing on a tree where hardly anything was read, since no calls also
    // means no unexplained ones. An image counts once for each file that asks for it.
    EXPECT_GT(scan.images.size(), 150u) << "the scan found too few lookups to be reading the tree";
}

TEST(BundleImagesTest, EveryImageTheCodeAsksForIsInTheBundle)
{
    const ScanResult scan = scanRequestedImages(OSTREL_SOURCE_DIR, indirectLookups());
    for (const RequestedImage& image : scan.images) {
        const std::vector<fs::path> files = candidateFiles(image);
        // The app's images are looked up plain, @2x or @3x, so one existing file will do and the
        // stricter check after this branch is skipped.
        if (image.lookup == ImageLookup::AppNamed) {
            EXPECT_TRUE(std::ranges::any_of(files, [](const fs::path& file) { return fs::exists(file); }))
                << image.source << " asks the app's images for \"" << image.name << "\", which has no file";
            continue;
        }
        // Each missing file is reported by itself, so an image that has its @2x file but lacks the
        // @3x one fails once and names the file to add.
        for (const fs::path& file : files)
            EXPECT_TRUE(fs::exists(file))
                << image.source << " asks for \"" << image.name << "\": " << file << " is missing";
    }
}

TEST(BundleImagesTest, NoTwoNamesShareAPictureUnlessTheTableSaysTheyAreTheSame)
{
    const std::map<std::string, DrawnImage> rows = tableRows();
    // The key is the whole content of a file, the value the first file found with that content.
    std::map<std::string, std::string> firstFileOfBytes;
    for (const auto& [file, path] : sdkPictures()) {
        // emplace leaves an existing entry alone and returns it, so a third copy is compared with
        // the first file and not with the second. That is enough, because all of them must end at
        // the same row.
        const auto [first, inserted] = firstFileOfBytes.emplace(readBytes(path), file);
        if (inserted)
            continue;
        // The two scales of one image lead to the same row, so equal bytes between them pass here
        // and are left to the size comparison in the next test.
        const std::string row = kSDKBundle + rowOfFile(file);
        const std::string earlier = kSDKBundle + rowOfFile(first->second);
        // Compares the ends of both chains, so two names pass when one points to the other or when
        // both point to a third.
        EXPECT_EQ(firstOfSamePicture(rows, row), firstOfSamePicture(rows, earlier))
            << file << " is byte for byte " << first->second << ", but the table does not say they are one picture";
    }
}

TEST(BundleImagesTest, EveryPictureHasSomethingToSeeAndItsThreeTimesVariantIsHalfAsLargeAgain)
{
    const std::map<std::string, fs::path> pictures = sdkPictures();
    for (const auto& [file, path] : pictures) {
        cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
        // Cairo reports a failed load through the surface's status and not with a null pointer. It
        // is asserted before the pixels are touched, because a surface in error has none to read.
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << file;
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Pixels are compared as whole 32-bit words, colour and alpha together. The memory belongs
        // to the surface and is gone once that is destroyed.
        const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
        // One pixel that differs from the top left one is enough, and both loops stop there. A
        // fully transparent picture has only equal pixels and so counts as flat.
        bool varies = false;
        for (int y = 0; y < height && !varies; ++y) {
            for (int x = 0; x < width && !varies; ++x)
                varies = data[y * stride / 4 + x] != data[0];
        }
        EXPECT_TRUE(varies) << file << " is one flat colour";
        cairo_surface_destroy(surface);

        // Plain and @3x files are done after the flatness check; the sizes are compared once per
        // pair, starting from the @2x file.
        if (!file.ends_with("@2x.png"))
            continue;
        const std::string threeX = file.substr(0, file.size() - 7) + "@3x.png";
        // Has to stop the test, as pictures.at() below would throw for a name that is not in the
        // map.
        ASSERT_TRUE(pictures.count(threeX)) << file << " has no @3x variant";
        cairo_surface_t* larger = cairo_image_surface_create_from_png(pictures.at(threeX).c_str());
        // The margin of one pixel lets odd sizes round either way: a @2x width of 25 asks for
        // 37.5, which both 37 and 38 meet.
        EXPECT_NEAR(cairo_image_surface_get_width(larger), width * 1.5, 1) << threeX;
        EXPECT_NEAR(cairo_image_surface_get_height(larger), height * 1.5, 1) << threeX;
        cairo_surface_destroy(larger);
    }
}

} // namespace
} // namespace drawimages
