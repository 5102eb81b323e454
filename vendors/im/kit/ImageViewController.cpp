#include "vendors/im/kit/ImageViewController.h"

#include "vendors/im/kit/ImKitPlaceholder.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/Sandbox.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vendors::im {

namespace {

// The stored size a viewer fetches: the original, else large, else any.
const V2TIMImage* viewerImageOf(const V2TIMImageElem& elem)
{
    for (V2TIMImageType type : { V2TIM_IMAGE_TYPE_ORIGIN, V2TIM_IMAGE_TYPE_LARGE }) {
        auto found = std::find_if(elem.imageList.begin(), elem.imageList.end(),
            [type](const V2TIMImage& image) { return image.type == type; });
        if (found != elem.imageList.end())
            return &*found;
    }
    return elem.imageList.empty() ? nullptr : &elem.imageList.front();
}

// An id from the service names a cache file only when it cannot leave the
// folder.
bool safeCacheName(const std::string& uuid)
{
    return !uuid.empty() && uuid.size() <= 128
        && std::all_of(uuid.begin(), uuid.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

} // namespace

ImageViewController::ImageViewController(V2TIMMessage message, std::shared_ptr<const ui::Image> thumbnail)
    : m_message(std::move(message))
    , m_thumbnail(std::move(thumbnail))
{
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
}

ImageViewController::~ImageViewController()
{
    *m_alive = false;
}

std::string ImageViewController::cachePathFor(const V2TIMImage& image)
{
    if (!safeCacheName(image.uuid))
        return {};
    return foundation::cachesDirectory() + "/im_image_" + image.uuid + "_" + std::to_string(static_cast<int>(image.type));
}

void ImageViewController::viewDidLoad()
{
    const std::shared_ptr<ui::View>& root = view();
    root->setBackgroundColor(ui::Color::blackColor());
    m_imageView = std::make_shared<ui::ImageView>(root->bounds());
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_imageView->setImage(m_thumbnail);
    root->addSubview(m_imageView);
    m_progress = std::make_shared<ui::Label>(ui::Rect(0, root->bounds().height() / 2 - 15, root->bounds().width(), 30));
    m_progress->setTextColor(ui::Color::whiteColor());
    m_progress->setTextAlignment(ui::TextAlignment::Center);
    m_progress->setHidden(true);
    root->addSubview(m_progress);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setAction([this](ui::GestureRecognizer& recognizer) {
        if (recognizer.state() == ui::GestureRecognizerState::Ended)
            dismissViewController(true);
    });
    root->addGestureRecognizer(tap);

    if (!m_message.imageElem)
        return;
    const V2TIMImageElem& elem = *m_message.imageElem;
    std::error_code error;
    if (!elem.path.empty() && std::filesystem::is_regular_file(elem.path, error)) {
        // The sender's own file is never removed, even when unreadable.
        if (!show(elem.path))
            showPlaceholderIfBlank();
        return;
    }
    const V2TIMImage* image = viewerImageOf(elem);
    const std::string target = image ? cachePathFor(*image) : std::string();
    if (target.empty()) {
        showPlaceholderIfBlank();
        return;
    }
    if (std::filesystem::is_regular_file(target, error)) {
        if (show(target))
            return;
        // A kept copy that does not decode goes, and is fetched again.
        dropUnreadable(target);
    }
    m_progress->setText("0%");
    m_progress->setHidden(false);
    std::weak_ptr<bool> alive = m_alive;
    image->downloadImage(
        target,
        [this, alive](int64_t current, int64_t total) {
            if (!alive.expired() && total > 0)
                m_progress->setText(std::to_string(std::min<int64_t>(100, current * 100 / total)) + "%");
        },
        [this, alive, target] {
            if (alive.expired() || show(target))
                return;
            // What the service handed over cannot be read: it is not kept,
            // so the next viewing fetches it again.
            dropUnreadable(target);
            showPlaceholderIfBlank();
        },
        [this, alive](int code, const std::string& desc) {
            ImKitToast::makeToastError(code, desc);
            if (alive.expired())
                return;
            m_progress->setHidden(true);
            showPlaceholderIfBlank();
        });
}

bool ImageViewController::show(const std::string& path)
{
    m_progress->setHidden(true);
    std::shared_ptr<const ui::Image> original = ui::Image::imageWithContentsOfFile(path);
    if (!original)
        return false;
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_imageView->setImage(std::move(original));
    return true;
}

void ImageViewController::dropUnreadable(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

void ImageViewController::showPlaceholderIfBlank()
{
    // A picture that cannot be read leaves the thumbnail where there is one;
    // otherwise the kit's placeholder stands at its own size on the black.
    if (m_imageView->image())
        return;
    m_imageView->setContentMode(ui::ContentMode::Center);
    m_imageView->setImage(imKitImagePlaceholder());
}

} // namespace vendors::im
