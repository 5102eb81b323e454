#pragma once

#include "vendors/im/V2TIMTypes.h"

#include "os/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class Image;
class ImageView;
class Label;
}

namespace vendors::im {

// The kit's full-screen viewer of an image message: the picture fitted on
// black, tapped anywhere to close. It opens on the thumbnail the chat row
// showed, then shows the original once it is there: the sender's own file
// while it is still on the device, else the service's original (the large
// size when the message has no original) fetched into the Caches folder and
// kept by its id for the next viewing, with the share received shown as a
// percentage over the thumbnail meanwhile. A fetch that fails shows the
// kit's error toast and leaves the thumbnail; an original that does not
// decode leaves it too, and a fetched one is not kept, so the next viewing
// fetches it again. With no thumbnail the kit's picture placeholder shows
// instead of black. Presented modally (the chat screen presents it from the
// panel navigator). Main thread.
class ImageViewController final : public ui::ViewController {
public:
    // `thumbnail` is what the chat row shows; null when it has none yet.
    explicit ImageViewController(V2TIMMessage message, std::shared_ptr<const ui::Image> thumbnail = nullptr);
    ~ImageViewController() override;

    const V2TIMMessage& message() const { return m_message; }
    ui::ImageView* imageView() const { return m_imageView.get(); }
    // The progress line; hidden once the picture shows.
    ui::Label* progressLabel() const { return m_progress.get(); }
    // Where a fetched image is kept, by the stored image's id and size.
    static std::string cachePathFor(const V2TIMImage& image);

protected:
    void viewDidLoad() override;

private:
    // Shows the picture in the file; false when it cannot be read.
    bool show(const std::string& path);
    // Removes a fetched file that cannot be read.
    static void dropUnreadable(const std::string& path);
    void showPlaceholderIfBlank();

    V2TIMMessage m_message;
    std::shared_ptr<const ui::Image> m_thumbnail;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_progress;
    // Lets a fetch that ends late know whether the viewer is still there.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vendors::im
