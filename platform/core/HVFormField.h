#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class TextField;
class View;
}

class HVCodeButton;

// A text field with white text in regular 13, theme tint and a medium-white
// placeholder.
std::shared_ptr<ui::TextField> hv_makeTextField(const std::string& placeholder);

// The parts the panel's pages share, made as those pages show them (sizes in
// design points): the back button and title of every sub-page, and the
// fields and holders of the form pages (registration, passwords, phone
// binding). Main thread.
namespace hvform {

// A dark rounded field with white text, the placeholder in half white and
// empty 20 × 50 views on both sides, always shown (sizes in design points).
std::shared_ptr<ui::TextField> textField(const std::string& placeholder, double fontSize);

// The round back button with the bundle's arrow; a tap calls action.
std::shared_ptr<ui::Button> backButton(std::function<void()> action);
// A page title in the theme colour.
std::shared_ptr<ui::Label> titleLabel(const std::string& text);
// Centres the label's fitting size horizontally in width, on the back
// button's centre line.
void layoutTitle(ui::Label& title, const ui::Button& back, double width);

// The "+86中国" label with its right-hand line, as a phone field's left view.
std::shared_ptr<ui::View> countryLabelHolder();
// A 90 × 40 holder with a 60-second code button "获取验证码" in it (corners
// of the design radius given), as a code field's side view; a tap calls
// action with the button.
std::shared_ptr<ui::View> codeButtonHolder(std::function<void(HVCodeButton&)> action, double cornerRadius = 4);

} // namespace hvform
