/*
 * Shows a list of photo library assets, or a single camera row, and turns the tapped row into the
 * media info handed to the delegate. loadView builds the list from the source, media types and
 * capture mode, so these need setting beforehand; their setters do not rebuild it. A tap goes to
 * pickAsset or capture, and both end in deliver, which writes the transcript line and then calls
 * the delegate. Cancelling takes its own path. The picker must be owned by a shared_ptr, since
 * deliver and cancel call shared_from_this.
 */
#include "os/ui/ImagePickerController.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Image.h"
#include "os/ui/PickerListView.h"
#include "os/ui/Screen.h"

#include <algorithm>
#include <filesystem>

namespace ui {
namespace {

// One capture for the whole process, shared by all pickers and empty until setCameraCapture fills
// it. It is created on first use, so callers do not depend on the order in which statics are set
// up.
std::optional<CameraCapture>& injectedCapture()
{
    static std::optional<CameraCapture> capture;
    return capture;
}

bool offers(const std::vector<std::string>& types, const char* type)
{
    // Compares a std::string with a C string, so the match is by content, not by pointer.
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The picture in a file, or null (with a log line) when it is none.
// The picture of a file as stored, and the turn its Exif data asks for.
std::shared_ptr<const Image> pictureInFile(const std::string& path, ImageOrientation* orientation = nullptr)
{
    foundation::FileError error;
    const std::optional<std::string> bytes = foundation::readFileContents(path, error);
    if (!bytes) {
        foundation::systemLog("image picker: cannot read " + path + ": " + error.message);
        return nullptr;
    }
    std::vector<uint8_t> data(bytes->begin(), bytes->end());
    // Written only once the file has been read; after a failed read the caller's value stands.
    if (orientation)
        *orientation = exifImageOrientation(data);
    return Image::imageWithData(data);
}

} // namespace

// The camera is available exactly while a capture is injected. The other two sources share one
// setting, and only an explicit false turns them off: an absent or non-boolean value counts as
// available.
bool ImagePickerController::isSourceTypeAvailable(SourceType source)
{
    if (source == SourceType::Camera)
        return injectedCapture().has_value();
    const nlohmann::json available = foundation::Settings::shared().objectForKey(kPhotoLibraryAvailableSetting);
    return !available.is_boolean() || available.get<bool>();
}

std::vector<std::string> ImagePickerController::availableMediaTypesForSourceType(SourceType source)
{
    if (!isSourceTypeAvailable(source))
        return {};
    return { kUTTypeImage, kUTTypeMovie };
}

void ImagePickerController::setCameraCapture(std::optional<CameraCapture> capture)
{
    // Pickers look the capture up when their row is tapped, so a change here also affects a list
    // already on show.
    injectedCapture() = std::move(capture);
}

std::optional<CameraCapture> ImagePickerController::cameraCapture()
{
    return injectedCapture();
}

// The source's name in transcript lines, written by both deliver and cancel.
const char* ImagePickerController::sourceName() const
{
    switch (m_sourceType) {
    case SourceType::Camera:
        return "camera";
    case SourceType::SavedPhotosAlbum:
        return "savedPhotosAlbum";
    case SourceType::PhotoLibrary:
        break;
    }
    return "photoLibrary";
}

void ImagePickerController::loadView()
{
    std::vector<std::string> names;
    std::string title = "Photos";
    if (m_sourceType == SourceType::Camera) {
        title = "Camera";
        names.push_back(m_captureMode == CameraCaptureMode::Video ? "Record Video" : "Take Photo");
    } else {
        // Emptied first, so loading the view again does not list assets twice.
        m_assets.clear();
        for (foundation::PhotoAsset& asset : foundation::PhotoLibrary::shared().fetchAssets()) {
            // Whatever is not an image is treated as a movie, so kUTTypeData in the media types
            // brings in no assets.
            const bool wanted = asset.mediaType == foundation::PhotoAssetMediaType::Image ? offers(m_mediaTypes, kUTTypeImage)
                                                                                          : offers(m_mediaTypes, kUTTypeMovie);
            if (wanted)
                m_assets.push_back(std::move(asset));
        }
        // Names are taken from the filtered list, in its order, so a row's index is also its index
        // in m_assets. With a photo, a video and a photo in the library and images alone wanted,
        // row 1 is the third asset.
        for (const foundation::PhotoAsset& asset : m_assets)
            names.push_back(asset.localIdentifier);
    }
    auto page = std::make_shared<PickerListView>(Screen::mainScreen().bounds(), title, std::move(names));
    // The handlers hold a plain this and do not keep the picker alive; deliver and cancel take
    // their own hold for the delegate's call.
    page->setCancelHandler([this] { cancel(); });
    page->setPickHandler([this](size_t index) {
        // The source is looked up at the tap, not when the list was built.
        if (m_sourceType == SourceType::Camera)
            capture();
        else
            pickAsset(index);
    });
    setView(page);
}

void ImagePickerController::pickAsset(size_t index)
{
    if (index >= m_assets.size())
        return;
    const foundation::PhotoAsset& asset = m_assets[index];
    ImagePickerMediaInfo info;
    info.phAsset = asset;
    info.referenceURL = foundation::PhotoLibrary::referenceURL(asset);
    if (asset.mediaType == foundation::PhotoAssetMediaType::Image) {
        info.mediaType = kUTTypeImage;
        // A phone's portrait photo is stored sideways with an Exif turn.
        info.originalImage = pictureInFile(asset.path, &info.imageOrientation);
        // A picture that cannot be loaded ends the pick quietly: no transcript line, no delegate
        // call, and the list stays up. Movies are passed on as a URL without being opened here.
        if (!info.originalImage)
            return;
    } else {
        info.mediaType = kUTTypeMovie;
        info.mediaURL = foundation::fileURLWithPath(asset.path);
    }
    deliver(info, asset.localIdentifier);
}

void ImagePickerController::capture()
{
    // A copy, so a delegate that replaces the capture during the call does not change the one
    // being delivered.
    const std::optional<CameraCapture> captured = injectedCapture();
    if (!captured)
        return;
    ImagePickerMediaInfo info;
    // The file's name decides between movie and picture; the capture mode only chose the row's
    // text.
    if (foundation::PhotoLibrary::mediaTypeForFileName(captured->path) == foundation::PhotoAssetMediaType::Video) {
        info.mediaType = kUTTypeMovie;
        info.mediaURL = foundation::fileURLWithPath(captured->path);
    } else {
        info.mediaType = kUTTypeImage;
        info.originalImage = pictureInFile(captured->path);
        // The turn comes from the injected capture, not from the file's Exif data as it does in
        // pickAsset.
        info.imageOrientation = captured->orientation;
        if (!info.originalImage)
            return;
    }
    // Only the last part of the path is recorded: /shots/a.jpg becomes a.jpg.
    deliver(info, std::filesystem::path(captured->path).filename().string());
}

void ImagePickerController::deliver(const ImagePickerMediaInfo& info, const std::string& name)
{
    // Recorded before the delegate is looked up, so the pick is logged even when there is no
    // delegate.
    foundation::Transcript::shared().record(
        "media-picked", { { "picker", sourceName() }, { "mediaType", info.mediaType }, { "name", name } });
    // The delegate may dismiss and release the picker; the picker stays
    // until the call returns.
    const std::shared_ptr<ViewController> self = shared_from_this();
    if (const std::shared_ptr<ImagePickerControllerDelegate> delegate = m_delegate.lock())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

void ImagePickerController::cancel()
{
    foundation::Transcript::shared().record("media-pick-cancelled", { { "picker", sourceName() } });
    const std::shared_ptr<ViewController> self = shared_from_this();
    // With a delegate, dismissing is left to it; without one the picker closes itself, or
    // cancelling would leave it on screen.
    if (const std::shared_ptr<ImagePickerControllerDelegate> delegate = m_delegate.lock())
        delegate->imagePickerControllerDidCancel(*this);
    else
        dismissViewController(true);
}

void ImagePickerController::viewWillAppear(bool)
{
    view()->layoutIfNeeded();
}

} // namespace ui
