/*
 * Opens the photo, camera and document pickers and turns what comes back into outgoing messages. A
 * picked item is copied into a folder of the chat's data, and the message carries the path of that
 * copy. Photos are encoded as JPEG on the way, files are copied byte for byte, and a video may
 * first pass through the temporary folder and a conversion to mp4 before it gets its thumbnail.
 * The video steps finish in callbacks that can come late, so these check that the controller still
 * lives, and the video is sent from the main thread. Photos, videos and files all end in
 * sendMediaMessage.
 */
#include "platform/im_chat/ChatController.h"

#include "platform/im_chat/HVSafeBaseName.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "platform/core/HVLogManager.h"

#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/UrlEncoding.h"
#include "os/media/VideoAsset.h"
#include "os/media/VideoExportSession.h"
#include "os/ui/Image.h"
#include "os/ui/PhotoAlbum.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>

// The more panel's media items: the pickers, and the copies of picked
// photos, videos and files that go out as messages.

using vendors::im::MessageCellData;

namespace {

// The longer side a turned photo is drawn to, and its JPEG quality.
constexpr double kChatMediaImageSide = 1920;
// Applies to upright photos too: they keep their size but are encoded again.
constexpr double kChatMediaJpegQuality = 0.75;
// The largest thumbnail of a sent video.
constexpr int kChatMediaThumbnailSide = 192;
// The fallback name in the temporary folder. Both ways of fetching a library video can use it, so
// they remove an earlier file before writing.
constexpr const char* kChatMediaTempVideo = "temp.mp4";

// The result ends with a slash, so callers append a file name directly: the kind "image" gives a
// path ending in com_tencent_imsdk_data/image/.
std::string chatMediaFolder(const char* kind)
{
    return foundation::homeDirectory() + "/Documents/com_tencent_imsdk_data/" + kind + "/";
}

// A name that no file of the folder has yet: the prefix, the time and a
// counter, then the suffix.
std::string chatMediaUniqueName(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    // One counter serves every prefix and keeps two calls in the same millisecond apart. It is
    // atomic, so calls from several threads also get different numbers.
    static std::atomic<unsigned> counter { 0 };
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    for (;;) {
        const std::string name = prefix + std::to_string(millis) + "_" + std::to_string(counter++);
        std::error_code error;
        // The suffix counts for the check but is not part of the result, so the caller must append
        // it again: "video_" with ".mp4" may return video_1700000000000_0. A failed check reads as
        // "does not exist" and ends the loop. Nothing is created here, so the name is not
        // reserved.
        if (!std::filesystem::exists(folder + name + suffix, error))
            return name;
    }
}

// Writes the bytes to the path, making its folder first; false (and a log
// line) when the file could not be written.
bool chatMediaWrite(const std::string& path, std::string_view bytes, const char* function)
{
    // Not examined: if the folder could not be made, the write below fails and reports it.
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    foundation::FileError error;
    if (foundation::writeFileAtomically(path, bytes, error, 0644))
        return true;
    // __LINE__ is the same for every caller, so the function name passed in is what tells the log
    // entries apart.
    HVLogManager::customLogWithFunction(function, __LINE__, "cannot write " + path + ": " + error.message);
    return false;
}

// Returns the extension without its dot and in its own case: clip.MOV gives MOV. A name without
// one gives an empty string, which must skip substr(1) because that would throw.
std::string chatMediaExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

std::string chatMediaLower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The decoder's picture (Cairo ARGB32, opaque) as an image.
std::shared_ptr<const ui::Image> chatMediaImageOfFrame(const media::VideoFrame& frame)
{
    // Widened to size_t before multiplying, so a large frame does not overflow int.
    std::vector<uint8_t> rgba(static_cast<size_t>(frame.width) * frame.height * 4);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // Source rows are stride bytes apart and may carry padding, while the output is
            // packed. With width 3 and stride 16, the pixel x=2, y=1 is read at byte 24 and
            // written at byte 20.
            const uint8_t* from = &frame.pixels[static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4];
            uint8_t* to = &rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
            // ARGB32 lies in little-endian memory as blue, green, red, alpha, so the outer colours
            // swap: 10, 20, 30, 255 becomes 30, 20, 10, 255. The frame being opaque, the colours
            // need no division by alpha.
            to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
        }
    }
    return ui::Image::imageWithPixels(frame.width, frame.height, std::move(rgba));
}

} // namespace

// Offers each media type the library has, so a video can come back as well; handlePickedMedia
// tells them apart. The capture mode passed here has no effect, since presentImagePicker applies
// it to the camera alone.
void ChatController::selectPhotoForSend()
{
    using Source = ui::ImagePickerController::SourceType;
    if (!ui::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary))
        return;
    presentImagePicker(Source::PhotoLibrary, ui::ImagePickerController::availableMediaTypesForSourceType(Source::PhotoLibrary),
        ui::ImagePickerController::CameraCaptureMode::Photo);
}

void ChatController::takePictureForSend()
{
    using Source = ui::ImagePickerController::SourceType;
    if (!ui::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        return;
    // Limited to the image type, so this entry cannot bring back a video.
    presentImagePicker(Source::Camera, { ui::kUTTypeImage }, ui::ImagePickerController::CameraCaptureMode::Photo);
}

void ChatController::takeVideoForSend()
{
    using Source = ui::ImagePickerController::SourceType;
    if (!ui::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        return;
    presentImagePicker(Source::Camera, ui::ImagePickerController::availableMediaTypesForSourceType(Source::Camera),
        ui::ImagePickerController::CameraCaptureMode::Video);
}

// The capture mode is set for the camera source alone, and the quality and length limits for video
// capture alone; a video chosen from the library is not bound by them here.
void ChatController::presentImagePicker(ui::ImagePickerController::SourceType source, std::vector<std::string> mediaTypes,
    ui::ImagePickerController::CameraCaptureMode mode)
{
    auto picker = std::make_shared<ui::ImagePickerController>();
    picker->setSourceType(source);
    picker->setMediaTypes(std::move(mediaTypes));
    if (source == ui::ImagePickerController::SourceType::Camera) {
        picker->setCameraCaptureMode(mode);
        if (mode == ui::ImagePickerController::CameraCaptureMode::Video) {
            picker->setVideoQuality(ui::ImagePickerController::QualityType::Medium);
            picker->setVideoMaximumDuration(15);
        }
    }
    // shared_from_this requires that the controller is already owned by a shared_ptr.
    picker->setDelegate(std::static_pointer_cast<ChatController>(shared_from_this()));
    presentViewController(picker, true);
}

// The picked document is read and copied in documentPickerDidPickDocumentAtURL, so the message
// does not depend on the original staying where it is.
void ChatController::selectFileForSend()
{
    auto picker = std::make_shared<ui::DocumentPickerViewController>(
        std::vector<std::string> { ui::kUTTypeData }, ui::DocumentPickerMode::Open);
    picker->setDelegate(std::static_pointer_cast<ChatController>(shared_from_this()));
    presentViewController(picker, true);
}

void ChatController::imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
    const ui::ImagePickerMediaInfo& info)
{
    // Detaches the controller first, so the picker cannot report a second pick while it is being
    // dismissed.
    picker.setDelegate({});
    std::weak_ptr<bool> alive = m_alive;
    // The media is handled once the dismissal has finished, which may be after this call returned,
    // so info is captured by value. The weak token is tested before the plain this pointer is
    // used.
    picker.dismissViewController(true, [this, alive, info] {
        if (alive.lock())
            handlePickedMedia(info);
    });
}

void ChatController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

// Photos go straight to sendImage. For a movie the sources are tried in order: a file URL is used
// directly, while a library asset or a reference URL is first copied to the temporary folder and
// then passed to the same transcodeIfNeed. Other media types are ignored.
void ChatController::handlePickedMedia(const ui::ImagePickerMediaInfo& info)
{
    if (info.mediaType == ui::kUTTypeImage) {
        sendImage(info.originalImage, info.imageOrientation);
        return;
    }
    if (info.mediaType != ui::kUTTypeMovie)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // Runs when the copy is ready, perhaps after the controller is gone, hence the token. A failed
    // copy ends here without a message.
    const OriginURLCompletion transcode = [this, alive](bool success, const std::string& url) {
        if (success && alive.lock())
            transcodeIfNeed(url);
    };
    if (!info.mediaURL.empty())
        transcodeIfNeed(info.mediaURL);
    else if (info.phAsset)
        originURLWithAsset(*info.phAsset, transcode);
    else if (!info.referenceURL.empty())
        originURLWithRefrenceURL(info.referenceURL, transcode);
    else
        vendors::im::ImKitToast::makeToast("not support this video");
}

void ChatController::sendImage(const std::shared_ptr<const ui::Image>& picked, ui::ImageOrientation orientation)
{
    if (!picked)
        return;
    std::shared_ptr<const ui::Image> image = picked;
    // A turned photo is drawn upright, its longer side 1920 points, whether
    // that makes it larger or smaller; an upright one goes as it is.
    if (orientation != ui::ImageOrientation::Up) {
        // The size as seen after turning, so the ratio fits the upright picture. The smaller ratio
        // keeps both sides within the limit: 3000 x 4000 gives min(0.64, 0.48) = 0.48 and so 1440
        // x 1920, and 960 x 480 gives min(2, 4) = 2 and so 1920 x 960.
        const ui::Size size = ui::orientedImageSize(*picked, orientation);
        const double ratio = std::min(kChatMediaImageSide / size.width, kChatMediaImageSide / size.height);
        image = ui::imageDrawnUpright(*picked, orientation, { size.width * ratio, size.height * ratio });
        if (!image)
            return;
    }
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(*image, kChatMediaJpegQuality);
    if (jpeg.empty())
        return;
    const std::string folder = chatMediaFolder("image");
    // The name gets no extension, so the uniqueness check runs with an empty suffix as well.
    const std::string path = folder + chatMediaUniqueName(folder, "image_", "");
    if (!chatMediaWrite(path, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), __func__))
        return;
    // Built after the write succeeded, so the message never names a file that could not be
    // written.
    auto data = std::make_shared<ImageMessageCellData>(vendors::im::MsgDirectionOutgoing);
    data->path = path;
    data->length = static_cast<int64_t>(jpeg.size());
    sendMediaMessage(data);
}

// The common last step for photos, videos and files. Listeners are told after sendMessage has
// returned, so they see a message that was already passed on.
void ChatController::sendMediaMessage(const std::shared_ptr<MessageCellData>& data)
{
    sendMessage(data);
    for (const auto& listener : listenerRegistry().listeners())
        listener->chatControllerDidSendMessage(*this, data);
}

// Splits a query into its pairs: id=A1&ext=MOV gives id to A1 and ext to MOV. A part with no
// equals sign or with more than one is dropped, a repeated key keeps its last value, and values
// are not percent-decoded.
std::map<std::string, std::string> ChatController::dictionaryWithURLQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start <= query.size()) {
        // Without a further separator the end is the query's length, so start becomes size + 1 and
        // the loop stops. An empty query makes one pass over an empty part, which is dropped.
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string part = query.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals != std::string::npos && part.find('=', equals + 1) == std::string::npos)
            values[part.substr(0, equals)] = part.substr(equals + 1);
        start = end + 1;
    }
    return values;
}

// Copies the library item behind the URL into the temporary folder and reports before it returns,
// exactly once if a completion was given.
void ChatController::originURLWithRefrenceURL(const std::string& referenceURL, OriginURLCompletion completion)
{
    if (!completion)
        return;
    const size_t mark = referenceURL.find('?');
    const std::map<std::string, std::string> query
        = dictionaryWithURLQuery(mark == std::string::npos ? std::string() : referenceURL.substr(mark + 1));
    std::string name = kChatMediaTempVideo;
    // Takes the name from the query if both parts are there: id=A1&ext=MOV gives A1.mov. Otherwise
    // the fallback name stays.
    if (query.count("id") && query.count("ext"))
        name = query.at("id") + "." + chatMediaLower(query.at("ext"));
    // The name comes from outside: one that could leave the temporary
    // folder becomes the plain temporary name.
    if (!hvIsSafeBaseName(name))
        name = kChatMediaTempVideo;
    const std::string path = foundation::temporaryDirectory() + "/" + name;
    std::error_code removed;
    // Done before the read, so a failed fetch leaves no file of an earlier pick under this name.
    std::filesystem::remove(path, removed);
    const std::optional<foundation::PhotoAsset> asset = foundation::PhotoLibrary::shared().assetForReferenceURL(referenceURL);
    foundation::FileError error;
    const std::optional<std::string> bytes = asset ? foundation::readFileContents(asset->path, error) : std::nullopt;
    if (!bytes) {
        completion(false, {});
        return;
    }
    const bool written = chatMediaWrite(path, *bytes, __func__);
    completion(written, written ? foundation::fileURLWithPath(path) : std::string());
}

// Does the same for a library asset, but through callbacks: authorization, then the data in
// pieces, then the write. Failures before the data request are reported from the authorization
// callback itself, later results from the main thread.
void ChatController::originURLWithAsset(const foundation::PhotoAsset& asset, OriginURLCompletion completion)
{
    if (!completion)
        return;
    foundation::PhotoLibrary::shared().requestAuthorization([asset, completion](foundation::PhotoAuthorizationStatus status) {
        if (status != foundation::PhotoAuthorizationStatus::Authorized) {
            completion(false, {});
            return;
        }
        const std::vector<foundation::PhotoAssetResource> resources = foundation::PhotoLibrary::assetResources(asset);
        if (resources.empty()) {
            completion(false, {});
            return;
        }
        // The pieces come on a worker; they are joined there and written
        // whole on the main thread once the request ended.
        auto joined = std::make_shared<std::string>();
        foundation::PhotoDataRequestOptions options;
        // An item whose data is not on the device is not downloaded.
        options.networkAccessAllowed = false;
        foundation::PhotoLibrary::shared().requestDataForAssetResource(
            resources.front(), options,
            [joined](const std::vector<uint8_t>& piece) { joined->append(piece.begin(), piece.end()); },
            [joined, completion](const std::string& error) {
                // Both handlers share the buffer. It is read here after the request has ended, so
                // no piece is being appended at the same time.
                foundation::RunLoop::main().post([joined, completion, error] {
                    if (!error.empty() || joined->empty()) {
                        completion(false, {});
                        return;
                    }
                    const std::string path = foundation::temporaryDirectory() + "/" + kChatMediaTempVideo;
                    std::error_code removed;
                    std::filesystem::remove(path, removed);
                    // The name is spelled out because __func__ inside a lambda would give
                    // operator().
                    const bool written = chatMediaWrite(path, *joined, "originURLWithAsset");
                    completion(written, written ? foundation::fileURLWithPath(path) : std::string());
                });
            });
    });
}

// Sends an mp4 as it is and converts anything else, judging by the extension alone and ignoring
// its case.
void ChatController::transcodeIfNeed(const std::string& fileURL)
{
    const std::string path = foundation::pathOfFileURL(fileURL);
    if (chatMediaLower(chatMediaExtension(path)) == "mp4") {
        sendVideoWithUrl(fileURL);
        return;
    }
    // Keeps the stem, so IMG_1.MOV becomes IMG_1.mp4. Since mp4 sources returned above, the output
    // path differs from the source, which matters because the session deletes an earlier file at
    // that path.
    const std::string output
        = foundation::temporaryDirectory() + "/" + std::filesystem::path(path).stem().string() + ".mp4";
    std::error_code folderError;
    std::filesystem::create_directories(foundation::temporaryDirectory(), folderError);
    // The session removes an earlier file of the output's name first.
    auto session = media::VideoExportSession::create(path, output);
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The handler holds the session so that its status can be read at the end, and the controller
    // weakly, so a conversion does not keep a closed chat alive. Failure and cancellation are
    // logged and send nothing.
    session->exportAsynchronously([weakSelf, session, output] {
        switch (session->status()) {
        case media::ExportStatus::Completed:
            HVLogManager::customLogWithFunction("transcodeIfNeed", __LINE__, "Successful!");
            if (auto self = std::static_pointer_cast<ChatController>(weakSelf.lock()))
                self->sendVideoWithUrl(foundation::fileURLWithPath(output));
            break;
        case media::ExportStatus::Failed:
            HVLogManager::customLogWithFunction("transcodeIfNeed", __LINE__, "Export session failed");
            break;
        case media::ExportStatus::Cancelled:
            HVLogManager::customLogWithFunction("transcodeIfNeed", __LINE__, "Export canceled");
            break;
        default:
            break;
        }
    });
}

// Can be called from any thread: off the main thread it posts itself there and returns, so the
// work below runs on the main thread.
void ChatController::sendVideoWithUrl(const std::string& fileURL)
{
    if (!foundation::RunLoop::isMainThread()) {
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        foundation::RunLoop::main().post([weakSelf, fileURL] {
            if (auto self = std::static_pointer_cast<ChatController>(weakSelf.lock()))
                self->sendVideoWithUrl(fileURL);
        });
        return;
    }
    const std::string source = foundation::pathOfFileURL(fileURL);
    foundation::FileError error;
    const std::optional<std::string> bytes = foundation::readFileContents(source, error);
    if (!bytes)
        return;
    const std::string folder = chatMediaFolder("video");
    // The suffix is passed for the check and then appended again, because the returned name leaves
    // it out.
    const std::string videoPath = folder + chatMediaUniqueName(folder, "video_", ".mp4") + ".mp4";
    if (!chatMediaWrite(videoPath, *bytes, __func__))
        return;
    // An unknown duration counts as 0 and does not stop the sending.
    const double duration = media::videoDuration(videoPath).value_or(0);
    const media::VideoThumbnailResult thumbnail = media::videoThumbnail(videoPath, kChatMediaThumbnailSide, kChatMediaThumbnailSide);
    const std::shared_ptr<const ui::Image> picture = thumbnail.frame ? chatMediaImageOfFrame(*thumbnail.frame) : nullptr;
    const std::vector<uint8_t> png = picture ? ui::imagePNGRepresentation(*picture) : std::vector<uint8_t>();
    const std::string snapshotPath = folder + chatMediaUniqueName(folder, "snapshot_", "");
    // A missing frame, a failed encoding and a failed write all end here: no video message goes
    // out without its snapshot.
    if (png.empty()
        || !chatMediaWrite(snapshotPath, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), __func__))
        return;
    const std::shared_ptr<const ui::Image> readBack = ui::Image::imageWithContentsOfFile(snapshotPath);
    auto data = std::make_shared<VideoMessageCellData>(vendors::im::MsgDirectionOutgoing);
    data->snapshotPath = snapshotPath;
    // The size comes from the file just written; if it cannot be read back, the size is left at
    // its default.
    data->snapshotItemSize = readBack ? readBack->size() : ui::Size {};
    data->snapshotLength = static_cast<int64_t>(png.size());
    data->videoPath = videoPath;
    // Whole seconds with the fraction cut off, so 7.9 becomes 7.
    data->duration = static_cast<int32_t>(std::trunc(duration));
    data->videoLength = static_cast<int64_t>(bytes->size());
    // Taken from the source, not the copy, without the dot and in its own case: clip.MP4 gives
    // MP4.
    data->videoType = chatMediaExtension(source);
    data->uploadProgress = 0;
    sendMediaMessage(data);
}

void ChatController::documentPickerDidPickDocumentAtURL(ui::DocumentPickerViewController& picker, const std::string& url)
{
    const std::string source = foundation::pathOfFileURL(url);
    const std::string name = std::filesystem::path(source).filename().string();
    foundation::FileError error;
    // The name is joined to the file folder below, so one that fails the check is not even read.
    // It leaves bytes empty, as a failed read does, and nothing is sent.
    const std::optional<std::string> bytes = hvIsSafeBaseName(name) ? foundation::readFileContents(source, error) : std::nullopt;
    if (bytes) {
        // A file picked again under the same name replaces its earlier copy.
        const std::string path = chatMediaFolder("file") + name;
        std::error_code sizeError;
        // The type is checked before the size is taken, since file_size reports a failure as -1
        // converted to its unsigned type.
        if (chatMediaWrite(path, *bytes, __func__) && std::filesystem::is_regular_file(path, sizeError)) {
            auto data = std::make_shared<FileMessageCellData>(vendors::im::MsgDirectionOutgoing);
            data->path = path;
            data->fileName = name;
            data->length = static_cast<int64_t>(std::filesystem::file_size(path, sizeError));
            data->uploadProgress = 0;
            sendMediaMessage(data);
        }
    }
    // Reached on success and failure alike, so the picker closes even if nothing was sent.
    picker.dismissViewController(true);
}

void ChatController::documentPickerWasCancelled(ui::DocumentPickerViewController& picker)
{
    picker.dismissViewController(true);
}
