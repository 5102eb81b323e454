#pragma once

#include <memory>
#include <string>

namespace ui {
class TextField;
}

// A text field of the voice pages: a dark, fully rounded field with light
// text, the theme's caret and the placeholder in medium white at the medium
// font of 14 design points. Main thread.
std::shared_ptr<ui::TextField> hv_voiceTextField(const std::string& placeholder);
