/*
 * Runs the photo, camera and document pickers as a user would: files are put in a temporary home,
 * a picker is presented, and rows or buttons are tapped by their text or identifier. Answers land
 * in a recording delegate shared by all pickers of a test, so its lists and its cancel count add
 * up from one picker to the next. The transcript file is read back as a second witness of what was
 * presented and picked. Further tests check how an Exif orientation is read and how a stored
 * picture is turned upright. Home folder, transcript, camera capture and setting overrides are
 * global, so the fixture sets up or clears them around each test.
 */
#include "os/ui/DocumentPickerViewController.h"
#include "os/ui/ImagePickerController.h"

#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Image.h"
#include "os/ui/ImageOrientation.h"
#include "os/ui/PhotoAlbum.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ui {
namespace {

namespace fs = std::filesystem;

// Answers of both pickers, as a chat screen would get them.
class RecordingDelegate : public ImagePickerControllerDelegate, public DocumentPickerDelegate {
public:
    // The delegate has to dismiss an image picker itself, after a pick as after a cancel. The
    // tests rely on this when they present the next picker from the same root.
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerMediaInfo& info) override
    {
        picked.push_back(info);
        picker.dismissViewController(true);
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override
    {
        ++cancelled;
        picker.dismissViewController(true);
    }
    // Leaves the picker on screen, unlike the image picker answers, so a test can tell that a
    // document picker goes away by itself.
    void documentPickerDidPickDocumentAtURL(DocumentPickerViewController&, const std::string& url) override
    {
        documents.push_back(url);
    }
    // Shares its counter with the image picker's cancel, so a test that mixed both kinds would see
    // their sum.
    void documentPickerWasCancelled(DocumentPickerViewController&) override { ++cancelled; }

    std::vector<ImagePickerMediaInfo> picked;
    std::vector<std::string> documents;
    int cancelled = 0;
};

// Two colours side by side: red on the left, blue on the right.
std::shared_ptr<const Image> redBlue(int width, int height)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division gives the middle column of an odd width to blue: at width 5 only
            // columns 0 and 1 are red.
            const bool left = x < width / 2;
            rgba.insert(rgba.end(), { uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255 });
        }
    }
    return Image::imageWithPixels(width, height, std::move(rgba));
}

Color pixel(const Image& image, int x, int y)
{
    // Rows follow each other without padding, four bytes a pixel. In a 4 pixel wide image (2, 1)
    // starts at byte (1 * 4 + 2) * 4 = 24. Nothing checks the range, so x and y must lie inside
    // the image.
    const size_t at = (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    const auto& p = image.rgba();
    return Color::rgba(p[at] / 255.0, p[at + 1] / 255.0, p[at + 2] / 255.0, p[at + 3] / 255.0);
}

// A JPEG with an Exif block whose orientation tag is `orientation`, in the
// byte order a camera chose ("MM" or "II"), placed after the start marker as
// cameras write it.
std::vector<uint8_t> withExifOrientation(std::vector<uint8_t> jpeg, uint16_t orientation, bool bigEndian = true)
{
    // Splits a number into two bytes in the chosen order. Everything in the TIFF part after its
    // header goes through here, while the segment length further down does not.
    const auto u16 = [&](uint16_t v) {
        return bigEndian ? std::vector<uint8_t> { uint8_t(v >> 8), uint8_t(v) }
                         : std::vector<uint8_t> { uint8_t(v), uint8_t(v >> 8) };
    };
    // The TIFF header: the byte order mark, the fixed number 42, and the offset 8 of the first
    // directory, which is the header's own length, so the directory follows at once.
    std::vector<uint8_t> tiff = bigEndian ? std::vector<uint8_t> { 'M', 'M', 0, 42, 0, 0, 0, 8 }
                                          : std::vector<uint8_t> { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    // A directory with a single entry: the number of entries comes first, then the orientation tag
    // 0x0112 and type 3, a 16-bit number. The value is padded to four bytes, and the closing zeros
    // say that no other directory follows.
    for (const auto& part : { u16(1), u16(0x0112), u16(3), u16(0), u16(1), u16(orientation), u16(0), u16(0), u16(0) })
        tiff.insert(tiff.end(), part.begin(), part.end());
    std::vector<uint8_t> segment = { 0xFF, 0xE1 };
    // The length counts its own two bytes, the six of the "Exif" mark and the TIFF data, but not
    // the FF E1 marker: 2 + 6 + 26 = 34. JPEG lengths are big-endian whatever order the TIFF part
    // uses, hence the fixed high byte first.
    const size_t length = 2 + 6 + tiff.size();
    segment.insert(segment.end(), { uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0 });
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // Skips the two bytes of the start marker, so the input must hold at least those. The vector
    // was passed by value, and the caller's JPEG stays as it was.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// Lays out the shown windows, as the host does before it draws, so the
// lists' rows are there to read and tap.
void layOut()
{
    for (const std::shared_ptr<Window>& window : Application::shared().windows())
        window->layoutIfNeeded();
}

bool shows(const std::string& text)
{
    // Laying out first matters for a negative answer too: without it a text could count as not
    // shown just because its row was not built yet.
    layOut();
    return Automation::isTextShown(text);
}

bool tapText(const std::string& text)
{
    // A picker presented a moment ago may have no rows yet, so they are laid out before the
    // search. Tests assert on the result, as a tap that hit nothing would make the later checks
    // meaningless.
    layOut();
    return Automation::tap(ViewQuery { ViewQuery::By::Text, text });
}

// Gives each test its own home folder, an open transcript and a key window whose root controller
// presents the pickers.
class MediaPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home is set before the album and documents paths are asked for, so the folders are
        // made for this test's home.
        foundation::setHomeDirectory(m_home.path().string());
        fs::create_directories(foundation::PhotoLibrary::albumDirectory());
        fs::create_directories(foundation::documentsDirectory());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // transcript to read.
        ASSERT_TRUE(foundation::Transcript::shared().open(m_home.file("transcript.jsonl")));
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Takes down a picker that a failed test left up, without animation, while the window and
        // the delegate still exist.
        m_root->dismissViewController(false);
        foundation::Transcript::shared().close();
        // The capture and the overrides are static state that outlives the fixture. Left in place,
        // they would make the test that expects no camera depend on the order of the tests.
        ImagePickerController::setCameraCapture(std::nullopt);
        foundation::Settings::shared().removeAllOverrides();
        foundation::setHomeDirectory("");
    }

    static void putPng(const std::string& path, const std::shared_ptr<const Image>& image)
    {
        const std::vector<uint8_t> png = imagePNGRepresentation(*image);
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement, before a picker can look at it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // Reads the whole file anew on each call and returns the matching lines in written order, so
    // the result covers everything since the test began. The transcript is still open meanwhile,
    // and a line that is not valid JSON throws and fails the test.
    std::vector<nlohmann::json> transcriptLines(const std::string& kind) const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream file(m_home.file("transcript.jsonl"));
        for (std::string line; std::getline(file, line);) {
            nlohmann::json parsed = nlohmann::json::parse(line);
            if (parsed["kind"] == kind)
                lines.push_back(std::move(parsed));
        }
        return lines;
    }
    std::shared_ptr<ImagePickerController> present(ImagePickerController::SourceType source, std::vector<std::string> types)
    {
        auto picker = std::make_shared<ImagePickerController>();
        picker->setSourceType(source);
        picker->setMediaTypes(std::move(types));
        picker->setDelegate(m_delegate);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(m_root->presentViewController(picker, true));
        return picker;
    }

    // Declared first, so the screen is in place before the window is built and goes only after the
    // window is destroyed.
    test::ScreenScope m_screen { { 400, 700 }, 1 };
    test::TempFolder m_home;
    std::shared_ptr<Window> m_window = std::make_shared<Window>();
    std::shared_ptr<ViewController> m_root = std::make_shared<ViewController>();
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MediaPickerTest, AlbumPickerListsTheAssetsOfItsTypesAndATapPicksOne)
{
    const std::string album = foundation::PhotoLibrary::albumDirectory();
    putPng(album + "/a.png", redBlue(4, 2));
    std::ofstream(album + "/clip.MOV") << "movie";
    // Neither a picture nor a movie, so it must not show up even when both types are asked for.
    std::ofstream(album + "/notes.txt") << "text";

    // Photos only: the movie is not offered.
    auto picker = present(ImagePickerController::SourceType::PhotoLibrary, { kUTTypeImage });
    EXPECT_TRUE(shows("a.png"));
    EXPECT_FALSE(shows("clip.MOV"));
    ASSERT_TRUE(Automation::tap(ViewQuery { ViewQuery::By::Identifier, "PickerCancelButton" }));
    EXPECT_EQ(m_delegate->cancelled, 1);
    // The delegate dismissed with animation, yet the root is free at once, with no run loop turn
    // in between. The next presentation depends on that.
    EXPECT_FALSE(m_root->presentedViewController());

    picker = present(ImagePickerController::SourceType::PhotoLibrary, { kUTTypeImage, kUTTypeMovie });
    EXPECT_FALSE(shows("notes.txt"));
    ASSERT_TRUE(tapText("a.png"));
    ASSERT_EQ(m_delegate->picked.size(), 1u);
    // Refers into the delegate's vector, which the next pick may reallocate, so this photo must
    // not be read after the movie is picked.
    const ImagePickerMediaInfo& photo = m_delegate->picked[0];
    EXPECT_EQ(photo.mediaType, kUTTypeImage);
    ASSERT_TRUE(photo.originalImage);
    EXPECT_EQ(photo.originalImage->pixelWidth(), 4);
    EXPECT_TRUE(test::colorNear(pixel(*photo.originalImage, 0, 0), Color::rgba(1, 0, 0)));
    EXPECT_EQ(photo.imageOrientation, ImageOrientation::Up);
    ASSERT_TRUE(photo.phAsset);
    // The local identifier keeps the whole file name, while the reference URL splits it: "a.png"
    // becomes id=a and ext=png.
    EXPECT_EQ(photo.phAsset->localIdentifier, "a.png");
    EXPECT_EQ(photo.referenceURL, "assets-library://asset/asset.png?id=a&ext=png");
    EXPECT_EQ(photo.mediaURL, "");

    picker = present(ImagePickerController::SourceType::PhotoLibrary, { kUTTypeImage, kUTTypeMovie });
    ASSERT_TRUE(tapText("clip.MOV"));
    ASSERT_EQ(m_delegate->picked.size(), 2u);
    const ImagePickerMediaInfo& movie = m_delegate->picked[1];
    EXPECT_EQ(movie.mediaType, kUTTypeMovie);
    EXPECT_EQ(foundation::pathOfFileURL(movie.mediaURL), album + "/clip.MOV");
    EXPECT_FALSE(movie.originalImage);

    // Each presentation and pick is in the transcript.
    const auto presented = transcriptLines("controller-presented");
    // Three presentations were made: photos only, then twice with both types. Index 1 is thus the
    // first one that lists the movie as well.
    ASSERT_EQ(presented.size(), 3u);
    EXPECT_EQ(presented[1]["class"], "ImagePickerController");
    std::vector<std::string> texts = presented[1]["texts"];
    // Sorted so that the check does not depend on the order of the views. Capitals sort before
    // small letters, which puts "Cancel" and "Photos" ahead of the file names. The exact match
    // also rules out notes.txt.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string> { "Cancel", "Photos", "a.png", "clip.MOV" }));
    const auto picks = transcriptLines("media-picked");
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0]["picker"], "photoLibrary");
    EXPECT_EQ(picks[0]["name"], "a.png");
    EXPECT_EQ(picks[1]["mediaType"], kUTTypeMovie);
    EXPECT_EQ(transcriptLines("media-pick-cancelled").size(), 1u);
}

// A phone's portrait photo is stored sideways with an Exif turn: the album
// hands it over with that turn, so it is drawn upright, taller than wide.
TEST_F(MediaPickerTest, AnAlbumPhotoComesWithTheTurnItsExifDataGives)
{
    const std::vector<uint8_t> jpeg = imageJPEGRepresentation(*redBlue(8, 4), 0.9);
    const std::vector<uint8_t> turned = withExifOrientation(jpeg, 6);
    struct Case {
        std::vector<uint8_t> bytes;
        ImageOrientation expected;
    };
    // Covers both byte orders, a JPEG without an Exif block and a PNG. The cut one keeps 20 bytes:
    // start marker 2, segment marker and length 4, "Exif" mark 6, TIFF header 8. It ends right
    // before the directory, so no orientation can be read and the answer falls back to Up.
    const std::vector<Case> cases = {
        { jpeg, ImageOrientation::Up },
        { withExifOrientation(jpeg, 6), ImageOrientation::Right },
        { withExifOrientation(jpeg, 8, false), ImageOrientation::Left },
        { withExifOrientation(jpeg, 3), ImageOrientation::Down },
        { withExifOrientation(jpeg, 1, false), ImageOrientation::Up },
        { std::vector<uint8_t>(turned.begin(), turned.begin() + 20), ImageOrientation::Up },
        { imagePNGRepresentation(*redBlue(4, 2)), ImageOrientation::Up },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(exifImageOrientation(cases[i].bytes), cases[i].expected) << i;

    const std::vector<uint8_t>& portrait = turned;
    const std::string album = foundation::PhotoLibrary::albumDirectory();
    std::ofstream(album + "/portrait.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(portrait.data()), static_cast<std::streamsize>(portrait.size()));
    present(ImagePickerController::SourceType::PhotoLibrary, { kUTTypeImage });
    ASSERT_TRUE(tapText("portrait.jpg"));
    ASSERT_EQ(m_delegate->picked.size(), 1u);
    const ImagePickerMediaInfo& photo = m_delegate->picked[0];
    ASSERT_TRUE(photo.originalImage);
    EXPECT_EQ(photo.imageOrientation, ImageOrientation::Right);
    // The stored image stays 8 by 4. Only the turn swaps its sides, to 4 by 8.
    const Size shown = orientedImageSize(*photo.originalImage, photo.imageOrientation);
    EXPECT_EQ(shown.width, 4);
    EXPECT_EQ(shown.height, 8);
    // Turned a quarter clockwise: the stored left (red) half is on top.
    const auto upright = imageDrawnUpright(*photo.originalImage, photo.imageOrientation, shown);
    ASSERT_TRUE(upright);
    // The colours meet between rows 3 and 4 of the 8, so rows 1 and 6 lie well inside each half.
    // The wider tolerance allows for JPEG loss.
    EXPECT_TRUE(test::colorNear(pixel(*upright, 2, 1), Color::rgba(1, 0, 0), 0.15));
    EXPECT_TRUE(test::colorNear(pixel(*upright, 2, 6), Color::rgba(0, 0, 1), 0.15));
}

TEST_F(MediaPickerTest, SourcesAreAvailableAsTheSettingAndTheInjectedCameraSay)
{
    using Source = ImagePickerController::SourceType;
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    EXPECT_EQ(ImagePickerController::availableMediaTypesForSourceType(Source::PhotoLibrary),
        (std::vector<std::string> { kUTTypeImage, kUTTypeMovie }));
    // Switching the library off must also empty its media types, so the two answers agree.
    foundation::Settings::shared().setOverride(ImagePickerController::kPhotoLibraryAvailableSetting, false);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    EXPECT_TRUE(ImagePickerController::availableMediaTypesForSourceType(Source::PhotoLibrary).empty());

    // No camera until a capture is injected.
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
    EXPECT_TRUE(ImagePickerController::availableMediaTypesForSourceType(Source::Camera).empty());
    // No picture is written to this path here: the injected capture alone makes the camera
    // available.
    ImagePickerController::setCameraCapture(CameraCapture { m_home.file("shot.png"), ImageOrientation::Right });
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
}

TEST_F(MediaPickerTest, CameraHandsTheInjectedCaptureWithItsOrientation)
{
    putPng(m_home.file("shot.png"), redBlue(4, 2));
    // The PNG holds no Exif block, so the Right turn in the answer comes from the capture itself.
    ImagePickerController::setCameraCapture(CameraCapture { m_home.file("shot.png"), ImageOrientation::Right });
    auto picker = present(ImagePickerController::SourceType::Camera, { kUTTypeImage });
    ASSERT_TRUE(tapText("Take Photo"));
    ASSERT_EQ(m_delegate->picked.size(), 1u);
    EXPECT_EQ(m_delegate->picked[0].mediaType, kUTTypeImage);
    EXPECT_EQ(m_delegate->picked[0].imageOrientation, ImageOrientation::Right);
    ASSERT_TRUE(m_delegate->picked[0].originalImage);
    // A capture does not come from the album, so there is no asset to go with it.
    EXPECT_FALSE(m_delegate->picked[0].phAsset);

    std::ofstream(m_home.file("take.MOV")) << "movie";
    ImagePickerController::setCameraCapture(CameraCapture { m_home.file("take.MOV") });
    // Built by hand instead of with present(), because the capture mode has to be set before the
    // picker is shown. The mode decides which button it offers.
    picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(ImagePickerController::SourceType::Camera);
    picker->setMediaTypes({ kUTTypeImage, kUTTypeMovie });
    picker->setCameraCaptureMode(ImagePickerController::CameraCaptureMode::Video);
    picker->setDelegate(m_delegate);
    ASSERT_TRUE(m_root->presentViewController(picker, true));
    ASSERT_TRUE(tapText("Record Video"));
    ASSERT_EQ(m_delegate->picked.size(), 2u);
    EXPECT_EQ(m_delegate->picked[1].mediaType, kUTTypeMovie);
    EXPECT_EQ(foundation::pathOfFileURL(m_delegate->picked[1].mediaURL), m_home.file("take.MOV"));
    // Entry 0 is the photo taken above and entry 1 the video. at() throws if the line is absent,
    // which fails the test cleanly.
    EXPECT_EQ(transcriptLines("media-picked").at(1)["picker"], "camera");
}

TEST_F(MediaPickerTest, DocumentPickerOffersTheFilesOfDocumentsAndDismissesItselfOnAPick)
{
    const std::string documents = foundation::documentsDirectory();
    // The space in the name makes the URL checks below test the escaping both ways, from path to
    // URL and back.
    std::ofstream(documents + "/report 1.pdf") << "pdf";
    fs::create_directories(documents + "/com_tencent_imsdk_data/file");
    std::ofstream(documents + "/com_tencent_imsdk_data/file/old.pdf") << "pdf";

    auto picker = std::make_shared<DocumentPickerViewController>(std::vector<std::string> { kUTTypeData }, DocumentPickerMode::Open);
    picker->setDelegate(m_delegate);
    ASSERT_TRUE(m_root->presentViewController(picker, true));
    EXPECT_TRUE(shows("report 1.pdf"));
    EXPECT_FALSE(shows("com_tencent_imsdk_data"));
    EXPECT_FALSE(shows("old.pdf"));
    ASSERT_TRUE(tapText("report 1.pdf"));
    // The delegate does not dismiss document pickers, so the picker must have done it.
    EXPECT_FALSE(m_root->presentedViewController());
    ASSERT_EQ(m_delegate->documents.size(), 1u);
    EXPECT_EQ(m_delegate->documents[0], foundation::fileURLWithPath(documents + "/report 1.pdf"));
    EXPECT_EQ(foundation::pathOfFileURL(m_delegate->documents[0]), documents + "/report 1.pdf");
    EXPECT_EQ(transcriptLines("media-picked").at(0)["picker"], "document");

    // The same picker goes up a second time with its delegate still set, so a pick does not use it
    // up.
    ASSERT_TRUE(m_root->presentViewController(picker, true));
    ASSERT_TRUE(Automation::tap(ViewQuery { ViewQuery::By::Identifier, "PickerCancelButton" }));
    EXPECT_FALSE(m_root->presentedViewController());
    EXPECT_EQ(m_delegate->cancelled, 1);
}

TEST_F(MediaPickerTest, PicturesAreDrawnUprightAtTheAskedSize)
{
    // Stored red on the left, blue on the right; where red ends up shows the turn.
    const auto stored = redBlue(40, 20);
    struct Case {
        ImageOrientation orientation;
        Size shown;
        Point red;
        Point blue;
    };
    // The points are in the upright picture. The stored red point (5, 10) goes to (35, 10) after a
    // half turn, to (10, 5) after a quarter turn clockwise (Right) and to (10, 35) after one the
    // other way (Left).
    const Case cases[] = {
        { ImageOrientation::Up, { 40, 20 }, { 5, 10 }, { 35, 10 } },
        { ImageOrientation::Down, { 40, 20 }, { 35, 10 }, { 5, 10 } },
        { ImageOrientation::Right, { 20, 40 }, { 10, 5 }, { 10, 35 } },
        { ImageOrientation::Left, { 20, 40 }, { 10, 35 }, { 10, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        EXPECT_EQ(orientedImageSize(*stored, c.orientation), c.shown);
        // Drawn at twice the size: larger as well as smaller is allowed.
        const auto upright = imageDrawnUpright(*stored, c.orientation, { c.shown.width * 2, c.shown.height * 2 });
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->size(), (Size { c.shown.width * 2, c.shown.height * 2 }));
        // The points double along with the size: for Right, red at (10, 5) is read at (20, 10) of
        // a 40 by 80 picture, far from the colour edge at row 40.
        EXPECT_TRUE(test::colorNear(pixel(*upright, int(c.red.x * 2), int(c.red.y * 2)), Color::rgba(1, 0, 0)));
        EXPECT_TRUE(test::colorNear(pixel(*upright, int(c.blue.x * 2), int(c.blue.y * 2)), Color::rgba(0, 0, 1)));
    }
    // One side of zero is enough to get no image, even though the other is 10.
    EXPECT_FALSE(imageDrawnUpright(*stored, ImageOrientation::Up, { 0, 10 }));
}

} // namespace
} // namespace ui
