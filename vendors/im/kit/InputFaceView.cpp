/*
 * Lays out the emoji panel: a scrolling page of face buttons above a strip with the delete and
 * send keys. The constructor makes the page and keys, setData swaps the face buttons, and both end
 * in placeSubviews, which also runs when setFrame changes the size. Taps go out through callbacks
 * read at tap time, so the owner may set or replace them after construction; an unset one makes
 * the tap do nothing.
 */
#include "vendors/im/kit/InputFaceView.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/ScrollView.h"

#include <algorithm>

namespace vendors::im {

namespace {

constexpr double kFacePanelMargin = 10;
constexpr double kFaceKeyWidth = 64;

} // namespace

InputFaceView::InputFaceView(const ui::Rect& frame, ImKitImageSource images)
    : ui::View(frame)
    , m_images(std::move(images))
{
    setBackgroundColor(ui::Color::rgba(0.16, 0.16, 0.17));
    m_facePage = std::make_shared<ui::ScrollView>();
    addSubview(m_facePage);
    m_deleteButton = std::make_shared<ui::Button>();
    m_deleteButton->setAccessibilityIdentifier("faceDelete");
    if (auto image = m_images ? m_images("emoji_delete") : nullptr)
        m_deleteButton->setImage(*image);
    else
        m_deleteButton->setTitle("⌫");
    m_deleteButton->addTouchUpInsideAction([this](ui::Button&) {
        if (m_deleteTapped)
            m_deleteTapped();
    });
    addSubview(m_deleteButton);
    m_sendButton = std::make_shared<ui::Button>();
    m_sendButton->setAccessibilityIdentifier("faceSend");
    m_sendButton->setTitle(ImKitStrings::shared().text("faceSend"));
    m_sendButton->setTitleColor(ui::Color::whiteColor());
    m_sendButton->setBackgroundColor(ui::Color::rgba(0.98, 0.69, 0.23));
    m_sendButton->setCornerRadius(4);
    m_sendButton->addTouchUpInsideAction([this](ui::Button&) {
        if (m_sendTapped)
            m_sendTapped();
    });
    addSubview(m_sendButton);
    placeSubviews();
}

void InputFaceView::setFrame(const ui::Rect& frame)
{
    // Taken before the base call so the two sizes can be compared; a move that keeps the size
    // skips the layout.
    const ui::Size oldSize = bounds().size;
    ui::View::setFrame(frame);
    // The chat gives the panel its own width after making it at the
    // screen's: the faces wrap again and the keys keep to its right edge, so
    // every one of them stays inside the panel, where touches reach it.
    if (oldSize.width != bounds().width() || oldSize.height != bounds().height())
        placeSubviews();
}

void InputFaceView::setData(const std::vector<ImKitFaceGroup>& groups)
{
    for (const auto& button : m_faceButtons)
        button->removeFromSuperview();
    m_faceButtons.clear();
    // Only the first group is shown, as a copy, so the caller's vector need not outlive the call;
    // an empty list leaves the panel without faces.
    m_faces = groups.empty() ? std::vector<ImKitFace>() : groups.front().faces;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        const ImKitFace& face = m_faces[i];
        auto button = std::make_shared<ui::Button>();
        button->setAccessibilityIdentifier(face.name);
        if (auto image = m_images ? m_images(face.path) : nullptr)
            button->setImage(*image);
        else
            button->setTitle(face.name);
        // The action holds an index into m_faces, and the bound check covers a list that has
        // become shorter since.
        button->addTouchUpInsideAction([this, i](ui::Button&) {
            if (m_faceSelected && i < m_faces.size())
                m_faceSelected(m_faces[i]);
        });
        m_facePage->addSubview(button);
        m_faceButtons.push_back(std::move(button));
    }
    placeSubviews();
}

void InputFaceView::placeSubviews()
{
    const double width = bounds().width();
    // Measured from kHeight, not the frame: 180 - 40 puts the strip at y 140 whatever height the
    // view is given.
    const double stripY = kHeight - kKeyStripHeight;
    m_facePage->setFrame(ui::Rect(0, 0, width, stripY));
    m_deleteButton->setFrame(
        ui::Rect(width - 2 * kFaceKeyWidth - kFacePanelMargin, stripY, kFaceKeyWidth, kKeyStripHeight - 6));
    m_sendButton->setFrame(ui::Rect(width - kFaceKeyWidth - kFacePanelMargin, stripY, kFaceKeyWidth, kKeyStripHeight - 6));
    const double room = width - 2 * kFacePanelMargin;
    // Whole cells only: at width 375 the room is 355, and 355 / 44 gives 8 columns. The minimum of
    // 1 keeps the divisions below from dividing by zero in a very narrow panel.
    const size_t columns = std::max<size_t>(1, static_cast<size_t>(room / kFaceCellSize));
    for (size_t i = 0; i < m_faceButtons.size(); ++i) {
        m_faceButtons[i]->setFrame(ui::Rect(kFacePanelMargin + static_cast<double>(i % columns) * kFaceCellSize,
            kFacePanelMargin + static_cast<double>(i / columns) * kFaceCellSize, kFaceCellSize, kFaceCellSize));
    }
    // Rounds up so a part-filled last row counts: 16 faces in 6 columns give (16 + 5) / 6 = 3
    // rows, and a content height of 20 + 132 = 152, which scrolls in the 140 high page.
    const size_t rows = (m_faceButtons.size() + columns - 1) / columns;
    m_facePage->setContentSize({ width, 2 * kFacePanelMargin + static_cast<double>(rows) * kFaceCellSize });
}

} // namespace vendors::im
