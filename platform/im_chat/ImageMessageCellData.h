#pragma once

#include "vendors/im/V2TIMImage.h"
#include "vendors/im/kit/MessageCellData.h"

#include "os/ui/Image.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The kit's image sizes of a message.
enum ImKitImageType : int64_t {
    ImKitImageType_Thumb = 0,
    ImKitImageType_Large = 1,
    ImKitImageType_Origin = 2,
};

// One stored size of a received image: its uuid, URL, kit type and size as
// the IM SDK reports it.
struct ImKitImageItem {
    std::string uuid;
    std::string url;
    int64_t type = ImKitImageType_Thumb;
    ui::Size size;
};

// The data of one image message: its display size in the chat (from the
// panel's width), and its thumbnail, large and origin images, found in the
// IM image folder or downloaded there, decoded off the main queue and kept
// in the image loader's memory cache (GIFs are not: their decoded frames are
// large, so they are read again). One download runs at a time.
//
// A size that cannot be had (its download failed) or read (its file does
// not decode) is marked unreadable, so that its row and viewer show the
// kit's placeholder, and is not asked for again by this data; a fetched
// file that does not decode is removed, so that the next opening of the
// chat, whose data is new, fetches it again. The sender's own file is never
// removed.
//
// Local paths are the image folder followed by a base name from outside (the
// sent file's name, an item's uuid); a name that is no safe base name gives
// no path, so nothing is read or written for it. Main thread.
class ImageMessageCellData : public vendors::im::MessageCellData,
                             public std::enable_shared_from_this<ImageMessageCellData> {
public:
    // The share of the panel's width the image's longer side takes.
    static constexpr double kSideShare = 0.4;

    explicit ImageMessageCellData(int32_t direction);

    // The IM image folder: home + "/Documents/com_tencent_imsdk_data/image/".
    static std::string imageFolder();

    ui::Size contentSize() const override;

    // The local path of the type's image and whether a file (no folder) is
    // there; "" when the names give no safe path.
    std::string getImagePath(int64_t type, bool& isExist) const;
    // Makes sure the type's image is decoded, downloading it first when its
    // file is missing; a second call while a download runs returns at once.
    void downloadImage(int64_t type);
    // Decodes the type's local file into its image field; nothing without
    // a file.
    void decodeImage(int64_t type);
    // Whether the type's image could not be had or read (see above).
    bool isUnreadable(int64_t type) const;
    // Sets the type's progress (0–100) on the main queue.
    void updateProgress(uint64_t progress, int64_t type);
    // The first item of that type.
    std::optional<ImKitImageItem> getTImageItem(int64_t type) const;
    // The IM SDK image that feeds the type: the first large image for the
    // thumbnail and the large image, the first origin for the origin.
    std::optional<vendors::im::V2TIMImage> getIMImage(int64_t type) const;

    // Told after an image or a progress changed (the kit's cell and viewer).
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    bool isDownloading = false;
    std::shared_ptr<const ui::Image> thumbImage;
    std::shared_ptr<const ui::Image> originImage;
    std::shared_ptr<const ui::Image> largeImage;
    std::string path;
    int64_t length = 0;
    std::vector<ImKitImageItem> items;
    uint64_t thumbProgress = 0;
    uint64_t originProgress = 0;
    uint64_t largeProgress = 0;
    uint64_t uploadProgress = 100;

private:
    void deliverImage(std::shared_ptr<const ui::Image> image, int64_t type);
    // Marks the type unreadable and removes its file when it was fetched.
    void markUnreadable(int64_t type, const std::string& localPath);
    void changed();

    // By kit image type: thumbnail, large, origin.
    std::array<bool, 3> m_unreadable {};

    std::function<void()> m_changeHandler;
};
