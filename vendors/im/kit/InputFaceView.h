#pragma once

#include "vendors/im/ImKitConfig.h"

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Image;
class ScrollView;
}

namespace vendors::im {

// Where the kit's panels get their pictures: a name in the kit's image folder
// to an image, null when there is none. The chat supplies the bundle's.
using ImKitImageSource = std::function<std::shared_ptr<const ui::Image>(const std::string& name)>;

// The emoji panel under the input bar: the faces of the first emoji group in
// rows as wide as the panel allows (a group taller than the panel scrolls),
// each a button whose accessibility identifier is its token, over a strip
// with the delete and send keys. A face without a picture shows its token.
// Main thread.
class InputFaceView final : public ui::View {
public:
    static constexpr double kHeight = 180;
    static constexpr double kFaceCellSize = 44;
    static constexpr double kKeyStripHeight = 40;

    InputFaceView(const ui::Rect& frame, ImKitImageSource images);
    // A new width lays the faces and the keys out again for it.
    void setFrame(const ui::Rect& frame) override;

    void setData(const std::vector<ImKitFaceGroup>& groups);
    void setFaceSelected(std::function<void(const ImKitFace&)> selected) { m_faceSelected = std::move(selected); }
    void setDeleteTapped(std::function<void()> tapped) { m_deleteTapped = std::move(tapped); }
    void setSendTapped(std::function<void()> tapped) { m_sendTapped = std::move(tapped); }

    const std::vector<std::shared_ptr<ui::Button>>& faceButtons() const { return m_faceButtons; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<ui::Button>& sendButton() const { return m_sendButton; }

private:
    void placeSubviews();

    ImKitImageSource m_images;
    std::vector<ImKitFace> m_faces;
    std::shared_ptr<ui::ScrollView> m_facePage;
    std::vector<std::shared_ptr<ui::Button>> m_faceButtons;
    std::shared_ptr<ui::Button> m_deleteButton;
    std::shared_ptr<ui::Button> m_sendButton;
    std::function<void(const ImKitFace&)> m_faceSelected;
    std::function<void()> m_deleteTapped;
    std::function<void()> m_sendTapped;
};

} // namespace vendors::im
