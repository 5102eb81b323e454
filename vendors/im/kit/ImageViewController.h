#pragma once

#include "vendors/im/V2TIMTypes.h"

#include "os/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

namespace vendors::im {

// The kit's full-screen viewer of an image message: the picture fitted on
// black, tapped anywhere to close. The sender's own file shows at once when
// it is still on the device; otherwise the service's large size is fetched
// (the original when there is no large one) into the Caches folder, kept by
// its id for the next viewing, with the share received shown as a
// percentage meanwhile. A fetch that fails shows the kit's error toast and
// leaves the viewer black. Presented modally (the chat screen presents it
// from the panel navigator). Main thread.
class ImageViewController final : public ui::ViewController {
public:
    explicit ImageViewController(V2TIMMessage message);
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
    void show(const std::string& path);

    V2TIMMessage m_message;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_progress;
    // Lets a fetch that ends late know whether the viewer is still there.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vendors::im
