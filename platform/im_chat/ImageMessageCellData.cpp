/*
 * Finds, downloads and decodes the pictures of an image message, and works out the row's size.
 * downloadImage is the way in: a file already on disk goes straight to decodeImage, otherwise it
 * is fetched to the path getImagePath names and then decoded. Decoding runs on a background queue
 * and comes back to the main queue, ending in deliverImage or markUnreadable. Both finish with
 * changed(), which tells the row showing the message. Blocks hold the data weakly, so a message
 * dropped meanwhile is left alone.
 */
#include "platform/im_chat/ImageMessageCellData.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/im_chat/HVSafeBaseName.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"
#include "os/ui/ImageLoader.h"

#include <filesystem>
#include <system_error>

namespace {

bool imageFileExists(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports trouble as false instead of throwing; a folder of that name
    // does not count either.
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::shared_ptr<const ui::Image> decodeImageFile(const std::string& path)
{
    foundation::FileError error;
    const std::optional<std::string> bytes = foundation::readFileContents(path, error);
    if (!bytes)
        return nullptr;
    return ui::Image::imageWithData(std::vector<uint8_t>(bytes->begin(), bytes->end()));
}

} // namespace

ImageMessageCellData::ImageMessageCellData(int32_t direction)
    : MessageCellData(direction)
{
}

std::string ImageMessageCellData::imageFolder()
{
    return foundation::homeDirectory() + "/Documents/com_tencent_imsdk_data/image/";
}

// Takes the pixel size of the local file if it can be decoded, else the size listed for the
// thumbnail, then the large, then the original picture, and scales it so that the longer edge
// equals the row's side.
ui::Size ImageMessageCellData::contentSize() const
{
    ui::Size size;
    if (!path.empty() && imageFileExists(path)) {
        if (const auto image = decodeImageFile(path))
            size = { static_cast<double>(image->pixelWidth()), static_cast<double>(image->pixelHeight()) };
    }
    for (int64_t type : { ImKitImageType_Thumb, ImKitImageType_Large, ImKitImageType_Origin }) {
        // Stops at the first type that gave a size, so a later one does not overwrite it.
        if (size.width != 0 || size.height != 0)
            break;
        for (const ImKitImageItem& item : items) {
            if (item.type == type)
                size = item.size;
        }
    }
    // No usable size gives an empty one; this also keeps zero out of the divisions below.
    if ((size.width == 0 && size.height == 0) || size.width <= 0 || size.height <= 0)
        return {};
    const double margin = HVInterfaceHelper::hv_isHorizontalScreenGame() ? dp(50) : 0;
    const double side = (HVInterfaceHelper::hv_interfaceWidth() - margin) * kSideShare;
    // With a side of 200, a 400x800 picture becomes 100x200 and an 800x400 one 200x100.
    if (size.height > size.width)
        return { size.width / size.height * side, side };
    return { side, size.height / size.width * side };
}

// The returned path is also where a download is to be written, so it can be non-empty while
// isExist is false. An empty path means that there is no place to put the picture.
std::string ImageMessageCellData::getImagePath(int64_t type, bool& isExist) const
{
    isExist = false;
    std::string candidate;
    // For a sent picture only the file name of path is used, looked up in the image folder; if it
    // is not there, the lookup goes on by uuid as for a received one.
    if (direction == vendors::im::MsgDirectionOutgoing && !path.empty()) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (hvIsSafeBaseName(name)) {
            candidate = imageFolder() + name;
            isExist = imageFileExists(candidate);
        }
    }
    if (!isExist) {
        const std::optional<ImKitImageItem> item = getTImageItem(type);
        // A uuid from the wire such as "../x" would name a file outside the
        // folder; it gives no path at all.
        candidate = item && hvIsSafeBaseName(item->uuid) ? imageFolder() + item->uuid : std::string();
        isExist = imageFileExists(candidate);
    }
    return candidate;
}

std::optional<ImKitImageItem> ImageMessageCellData::getTImageItem(int64_t type) const
{
    for (const ImKitImageItem& item : items) {
        if (item.type == type)
            return item;
    }
    return std::nullopt;
}

std::optional<vendors::im::V2TIMImage> ImageMessageCellData::getIMImage(int64_t type) const
{
    if (!innerMessage || innerMessage->elemType != vendors::im::V2TIM_ELEM_TYPE_IMAGE || !innerMessage->imageElem)
        return std::nullopt;
    // Everything but the original maps to the large picture, so a thumbnail request fetches the
    // large one too.
    const vendors::im::V2TIMImageType wanted
        = type == ImKitImageType_Origin ? vendors::im::V2TIM_IMAGE_TYPE_ORIGIN : vendors::im::V2TIM_IMAGE_TYPE_LARGE;
    for (const vendors::im::V2TIMImage& image : innerMessage->imageElem->imageList) {
        if (image.type == wanted)
            return image;
    }
    return std::nullopt;
}

void ImageMessageCellData::downloadImage(int64_t type)
{
    bool exists = false;
    const std::string localPath = getImagePath(type, exists);
    if (exists) {
        decodeImage(type);
        return;
    }
    // isDownloading is shared by all types: while one download runs, a request for another type
    // returns at once and is not queued. A type marked unreadable is not fetched again while the
    // mark stands.
    if (isDownloading || localPath.empty() || isUnreadable(type))
        return;
    const std::optional<vendors::im::V2TIMImage> image = getIMImage(type);
    if (!image)
        return;
    // Set before the call, so that a block that runs at once clears it afterwards and not before.
    isDownloading = true;
    std::weak_ptr<ImageMessageCellData> weak = weak_from_this();
    image->downloadImage(localPath,
        [weak, type](int64_t current, int64_t total) {
            // Multiplied before dividing to keep whole percents: 512 of 2048 gives 25, where
            // dividing first would give 0. An unknown total counts as 0.
            if (auto self = weak.lock())
                self->updateProgress(total > 0 ? static_cast<uint64_t>(current * 100 / total) : 0, type);
        },
        [weak, type] {
            if (auto self = weak.lock()) {
                self->isDownloading = false;
                self->updateProgress(100, type);
                self->decodeImage(type);
            }
        },
        [weak, type, localPath](int, const std::string&) {
            if (auto self = weak.lock()) {
                self->isDownloading = false;
                bool exists = false;
                // The file is looked for again, since it may be in place although this download
                // failed; only without it is the type given up.
                self->getImagePath(type, exists);
                if (exists)
                    self->decodeImage(type);
                else
                    self->markUnreadable(type, localPath);
            }
        });
}

void ImageMessageCellData::decodeImage(int64_t type)
{
    bool exists = false;
    const std::string localPath = getImagePath(type, exists);
    if (!exists)
        return;
    // An existing path is always the image folder plus a base name, so cutting the folder's length
    // leaves that name as the cache key.
    const std::string key = localPath.substr(imageFolder().size());
    // A cache hit is delivered before this call returns, while a miss is delivered later from the
    // main queue; callers must cope with both.
    if (auto cached = ui::ImageLoader::shared().imageFromMemoryCache(key)) {
        deliverImage(std::move(cached), type);
        return;
    }
    std::weak_ptr<ImageMessageCellData> weak = weak_from_this();
    // Reading and decoding take the path by value and touch no member, so they can run off the
    // main thread.
    foundation::GlobalQueue::shared().async([weak, type, localPath, key] {
        std::shared_ptr<const ui::Image> image = decodeImageFile(localPath);
        foundation::dispatchMainAsync([weak, type, localPath, key, image] {
            auto self = weak.lock();
            if (!self)
                return;
            // A file that is there but does not decode ends like a failed download, and
            // markUnreadable may remove it.
            if (!image) {
                self->markUnreadable(type, localPath);
                return;
            }
            // OPTIMIZATION: a GIF's decoded frames are large, so it is read
            // again each time instead of kept.
            if (localPath.find(".gif") == std::string::npos)
                ui::ImageLoader::shared().storeImageInMemoryCache(image, key);
            self->deliverImage(image, type);
        });
    });
}

void ImageMessageCellData::updateProgress(uint64_t progress, int64_t type)
{
    // Moves to the main queue before touching the progress fields, which the row may be reading.
    // The closing 100 is queued as well, so it can land after a cached picture has been delivered.
    std::weak_ptr<ImageMessageCellData> weak = weak_from_this();
    foundation::dispatchMainAsync([weak, progress, type] {
        auto self = weak.lock();
        if (!self)
            return;
        if (type == ImKitImageType_Thumb)
            self->thumbProgress = progress;
        else if (type == ImKitImageType_Large)
            self->largeProgress = progress;
        else if (type == ImKitImageType_Origin)
            self->originProgress = progress;
        self->changed();
    });
}

void ImageMessageCellData::deliverImage(std::shared_ptr<const ui::Image> image, int64_t type)
{
    // A picture that did arrive lifts the earlier mark, so the type can be fetched again if its
    // file goes missing.
    if (type >= 0 && type < static_cast<int64_t>(m_unreadable.size()))
        m_unreadable[type] = false;
    if (type == ImKitImageType_Thumb) {
        thumbImage = std::move(image);
        thumbProgress = 100;
        // A thumbnail on show also ends the upload display.
        uploadProgress = 100;
    } else if (type == ImKitImageType_Large) {
        largeImage = std::move(image);
        largeProgress = 100;
    } else if (type == ImKitImageType_Origin) {
        originImage = std::move(image);
        originProgress = 100;
    }
    changed();
}

bool ImageMessageCellData::isUnreadable(int64_t type) const
{
    // A type outside the array's range is never unreadable, and markUnreadable ignores it, so the
    // index stays in bounds.
    return type >= 0 && type < static_cast<int64_t>(m_unreadable.size()) && m_unreadable[type];
}

void ImageMessageCellData::markUnreadable(int64_t type, const std::string& localPath)
{
    if (type < 0 || type >= static_cast<int64_t>(m_unreadable.size()))
        return;
    m_unreadable[type] = true;
    // Only a file fetched from the service, kept under the image's id, is
    // removed: the next fetch puts a whole one there. The sender's own file
    // is what a re-send uploads, and stays.
    const std::optional<ImKitImageItem> item = getTImageItem(type);
    // The path has to be exactly the one built from the uuid. A sent picture found under its own
    // file name differs from it and is kept.
    if (item && hvIsSafeBaseName(item->uuid) && localPath == imageFolder() + item->uuid) {
        std::error_code error;
        std::filesystem::remove(localPath, error);
    }
    changed();
}

void ImageMessageCellData::changed()
{
    // The handler is empty whenever no row shows this message, for instance after the row was
    // handed to another one.
    if (m_changeHandler)
        m_changeHandler();
}
