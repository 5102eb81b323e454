#pragma once

#include "os/foundation/PhotoLibrary.h"
#include "os/ui/ImageOrientation.h"
#include "os/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Image;
class ImagePickerController;
class PickerListView;

// The uniform type names of picked media.
constexpr const char* kUTTypeImage = "public.image";
constexpr const char* kUTTypeMovie = "public.movie";
constexpr const char* kUTTypeData = "public.data";

// What a picker hands its delegate for one picked item, in the manner of
// the platform's info dictionary: a photo as its image and orientation, a
// video as the file URL of its movie; an item of the photo library also
// carries its asset and the older library's reference URL.
struct ImagePickerMediaInfo {
    std::string mediaType; // kUTTypeImage or kUTTypeMovie
    std::shared_ptr<const Image> originalImage;
    ImageOrientation imageOrientation = ImageOrientation::Up;
    std::string mediaURL;
    std::optional<foundation::PhotoAsset> phAsset;
    std::string referenceURL;
};

// The picker's delegate; the picker does not dismiss itself, the delegate
// does. Main thread.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        ImagePickerController& picker, const ImagePickerMediaInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// What the camera captures: a file (a picture, or a movie for video mode)
// and how the picture is turned.
struct CameraCapture {
    std::string path;
    ImageOrientation orientation = ImageOrientation::Up;
};

// The system's image picker, in the manner of the platform's: on the photo
// library it lists the album's assets of the chosen media types by name, one
// row each, and tapping a row picks it; on the camera it offers one row,
// "Take Photo" or "Record Video", that captures. Picking writes a
// "media-picked" transcript line (the picker's source and the item's name),
// cancelling a "media-pick-cancelled" line. Main thread.
class ImagePickerController : public ViewController {
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
    enum class CameraCaptureMode { Photo, Video };
    enum class QualityType { High, Medium, Low };

    // Whether the photo library can be picked from: the setting (a boolean),
    // true without it.
    static constexpr const char* kPhotoLibraryAvailableSetting = "picker.photoLibraryAvailable";
    static bool isSourceTypeAvailable(SourceType source);
    // kUTTypeImage and kUTTypeMovie for an available source, else none.
    static std::vector<std::string> availableMediaTypesForSourceType(SourceType source);

    // The camera stands in as an injected capture; without one (at first)
    // there is no camera.
    static void setCameraCapture(std::optional<CameraCapture> capture);
    static std::optional<CameraCapture> cameraCapture();

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType source) { m_sourceType = source; }
    // The kinds offered; kUTTypeImage alone at first.
    const std::vector<std::string>& mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(std::vector<std::string> types) { m_mediaTypes = std::move(types); }
    CameraCaptureMode cameraCaptureMode() const { return m_captureMode; }
    void setCameraCaptureMode(CameraCaptureMode mode) { m_captureMode = mode; }
    QualityType videoQuality() const { return m_videoQuality; }
    void setVideoQuality(QualityType quality) { m_videoQuality = quality; }
    double videoMaximumDuration() const { return m_videoMaximumDuration; }
    void setVideoMaximumDuration(double seconds) { m_videoMaximumDuration = seconds; }

    // Held weakly; null clears.
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }

protected:
    void loadView() override;
    // Lays the list out, so its rows show (and are recorded) with the page.
    void viewWillAppear(bool animated) override;

private:
    void pickAsset(size_t index);
    void capture();
    void deliver(const ImagePickerMediaInfo& info, const std::string& name);
    void cancel();
    const char* sourceName() const;

    SourceType m_sourceType = SourceType::PhotoLibrary;
    std::vector<std::string> m_mediaTypes { kUTTypeImage };
    CameraCaptureMode m_captureMode = CameraCaptureMode::Photo;
    QualityType m_videoQuality = QualityType::Medium;
    double m_videoMaximumDuration = 600;
    std::weak_ptr<ImagePickerControllerDelegate> m_delegate;
    std::vector<foundation::PhotoAsset> m_assets;
};

} // namespace ui
