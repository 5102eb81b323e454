#pragma once

#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace ui {

class View;

// What automation and the transcript read off views. Main thread.

// A class's name without namespaces ("Label", "OstrelEAGLView").
std::string className(const std::type_info& type);
// The view's class name.
std::string viewClassName(const View& view);
// The text the view itself shows: a label's text, a button's title in its
// current state, a text field's or text view's text (a secure field's dots,
// so a password never reaches a dump or transcript). None for other views and
// for an empty text.
std::optional<std::string> ownText(const View& view);
// Whether the view and every view above it are shown: not hidden and not
// nearly transparent (alpha below 0.01).
bool isShowing(const View& view);
// The texts shown in the subtree of view, depth first, back to front; hidden
// views and their subviews are skipped.
std::vector<std::string> visibleTexts(const View& view);
// Writes a transcript line of that kind naming the view's class, identifier
// and visible texts.
void recordViewChange(const std::string& kind, const View& view);

} // namespace ui
