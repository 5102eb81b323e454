/*
 * Runs one text edit at a time over the game view, switching between two edit views that are built
 * once and reused. enterEditing() turns the script's JSON into points and hands them to the chosen
 * view through OstrelInputEditDelegate; setText() and updateBound() then go to that same view
 * until exitEditing() clears m_editing, the pointer that marks an edit as running. Keyboard frame
 * changes arrive separately through the notification centre and are answered by comparing the
 * keyboard's top with the edit view's bottom and passing the difference to the host.
 */
#include "engine/input/OstrelInputBoxIOS.h"

#include "engine/base/StageMetrics.h"
#include "engine/input/OstrelMultiLineEdit.h"
#include "engine/input/OstrelSingleLineEdit.h"
#include "engine/input/TextInput.h"
#include "engine/input/TextInputHost.h"
#include "engine/input/TextInputSupport.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Screen.h"

#include <rapidjson/document.h>

#include <cmath>
#include <utility>

namespace ostrel {
namespace {

// Edit views go above the game's own views (the GL view, host views, the
// FPS board).
constexpr size_t kEditViewIndex = 5;
// Room left between the edit view and the keyboard's top.
constexpr float kKeyboardMargin = 5;

struct ScaleFactors {
    double x = 1;
    double y = 1;
};

// From the game view's pixels to the player's points. Both are 1 when the
// game view renders at the player's content scale. A game view without a
// size yet scales by 1, as does a box without a player.
ScaleFactors gameViewFactors(const TextInputHost* host)
{
    const StageMetrics& metrics = stageMetrics();
    const double scale = host ? host->contentScaleFactor() : 1;
    auto factor = [scale](int32_t pixels, int32_t points) {
        if (pixels <= 0 || points <= 0 || !(scale > 0))
            return 1.0;
        // For example, 750 pixels over 375 points give 1 at a content scale of 2, and 2 at a
        // content scale of 1.
        return static_cast<double>(pixels) / points / scale;
    };
    return { factor(metrics.viewPixelWidth, metrics.viewWidth), factor(metrics.viewPixelHeight, metrics.viewHeight) };
}

// The parsed configuration object, or an empty object for any text that is
// not one.
rapidjson::Document parseObject(const std::string& json)
{
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        document.SetObject();
    return document;
}

} // namespace

OstrelInputBoxIOS::OstrelInputBoxIOS(std::shared_ptr<ui::View> rootView, TextInput* textInput, TextInputHost* host)
    : m_textInput(textInput)
    , m_host(host)
    , m_rootView(std::move(rootView))
{
    m_willChangeObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::Keyboard::kWillChangeFrameNotification,
        [this](const foundation::Notification& notification) { keyboardHandleNotify(notification); });
    m_singleLineEdit = std::make_shared<OstrelSingleLineEdit>(textInput);
    const double width = m_rootView ? m_rootView->bounds().width() : 0;
    m_multiLineEdit = std::make_shared<OstrelMultiLineEdit>(width, textInput);
}

OstrelInputBoxIOS::~OstrelInputBoxIOS()
{
    // The handler captured this, so it has to be gone before the box is.
    foundation::NotificationCenter::defaultCenter().removeObserver(m_willChangeObserver);
}

void OstrelInputBoxIOS::enterEditing(const std::string& config, int32_t inputId, bool multiLine)
{
    // Must run before m_inputId changes, so that the old edit's end is reported under its own id.
    if (m_editing)
        exitEditing();
    m_inputId = inputId;
    std::shared_ptr<ui::View> view;
    if (multiLine) {
        m_editing = m_multiLineEdit.get();
        view = m_multiLineEdit;
    } else {
        m_editing = m_singleLineEdit.get();
        view = m_singleLineEdit;
    }

    const rapidjson::Document values = parseObject(config);
    auto number = [&values](const char* name) { return jsonNumber(jsonMember(values, name)); };
    auto integer = [&values](const char* name) { return jsonInteger(jsonMember(values, name)); };
    auto text = [&values](const char* name) { return jsonString(jsonMember(values, name)).value_or(""); };
    // "verticalAlign" is read by the script side only: the box has no
    // vertical alignment of its own.
    const ScaleFactors factors = gameViewFactors(m_host);
    // Kept because updateBound() gets only the script's numbers and must scale them as this edit
    // was scaled.
    m_scaleY = static_cast<float>(factors.y);

    OstrelInputEditDelegate& edit = *m_editing;
    edit.setInputType(text("inputType"));
    edit.setTextAlignment(TextAlignFromString(text("textAlign")));
    edit.setText(text("text"));
    // The font follows the horizontal factor: at 0.5, a font_size of 32 becomes 16 points.
    edit.startEditWithX(number("x") * factors.x, number("y") * factors.y, number("w") * factors.x,
        number("h") * factors.y, static_cast<float>(number("font_size") * factors.x),
        opaqueColorFromRGB(integer("font_color")), integer("maxLength"), integer("returnType"));

    if (m_rootView)
        m_rootView->insertSubview(view, kEditViewIndex);
    // m_editing and the frame are set by now, so a keyboard notification set off here already
    // measures the new edit view.
    view->becomeFirstResponder();
}

void OstrelInputBoxIOS::exitEditing()
{
    if (!m_editing)
        return;
    OstrelInputEditDelegate& edit = *m_editing;
    edit.editView().resignFirstResponder();
    edit.removeFromSuperview();
    // Cleared before the report, so a listener that starts a new edit in response finds none
    // running and this end is not reported twice.
    m_editing = nullptr;
    if (m_textInput)
        m_textInput->notifyEditingEnded(m_inputId);
}

void OstrelInputBoxIOS::setText(const std::string& text, int32_t color)
{
    if (!m_editing)
        return;
    m_editing->updateTextColor(opaqueColorFromRGB(color));
    m_editing->setText(text);
    m_editing->updateConfig();
}

void OstrelInputBoxIOS::updateBound(const std::string& json)
{
    if (!m_editing)
        return;
    const rapidjson::Document values = parseObject(json);
    const double y = jsonNumber(jsonMember(values, "y"));
    const double height = jsonNumber(jsonMember(values, "height"));
    m_editing->updateBoundWithY(static_cast<float>(y * m_scaleY), static_cast<float>(height * m_scaleY));
}

float OstrelInputBoxIOS::getInputBoxBottomY() const
{
    if (!m_editing)
        return 0;
    // A frame at y 300 with height 40 gives 345.
    const ui::Rect frame = m_editing->editView().frame();
    return static_cast<float>(frame.minY() + frame.height()) + kKeyboardMargin;
}

void OstrelInputBoxIOS::keyboardHandleNotify(const foundation::Notification& notification)
{
    const ui::Rect end = ui::Keyboard::frameFromUserInfo(notification.userInfo, ui::Keyboard::kFrameEndUserInfoKey);
    const bool onScreen = isKeyboardOnScreen(end);
    const bool undocked = isKeyboardUndocked(end);
    // A floating or split keyboard covers nothing the game must avoid.
    const double top = undocked ? ui::Screen::mainScreen().bounds().height() : end.minY();
    const bool visible = m_editing && onScreen && !undocked;
    if (!m_host)
        return;
    // Positive when the keyboard's top is below the box, negative by the overlap: a top of 250.6
    // is cut to 250 and, with a bottom of 345, gives -95. Without an edit the bottom is 0 and
    // visible is false, but the host is still told.
    const float offset = static_cast<float>(static_cast<int>(top)) - getInputBoxBottomY();
    m_host->offsetForKeyBoard(offset, visible);
}

ui::TextAlignment OstrelInputBoxIOS::TextAlignFromString(std::string_view text)
{
    if (text == "center")
        return ui::TextAlignment::Center;
    if (text == "right")
        return ui::TextAlignment::Right;
    return ui::TextAlignment::Left;
}

void OstrelInputBoxIOS::detachTextInput()
{
    // Each view holds its own pointer to the text input, so all three are cut; an edit in progress
    // stays open, and a later exitEditing() skips the report.
    m_textInput = nullptr;
    m_singleLineEdit->detachTextInput();
    m_multiLineEdit->detachTextInput();
}

} // namespace ostrel
