#pragma once

#include <memory>
#include <string>

namespace ui {
class TextField;
}

// A text field with white text in regular 13, theme tint and a medium-white
// placeholder.
std::shared_ptr<ui::TextField> hv_makeTextField(const std::string& placeholder);

namespace hvform {

// A dark rounded field with white text, the placeholder in half white and
// empty 20 × 50 views on both sides, always shown (sizes in design points).
std::shared_ptr<ui::TextField> textField(const std::string& placeholder, double fontSize);

} // namespace hvform
