/*
 * Reads names and texts off a view tree for dumps and the transcript. visibleTexts walks down from
 * a view through collectTexts, which asks ownText at each one; isShowing walks up the superviews
 * instead, and both use drawsAtAll as their test. recordViewChange joins the class name and the
 * texts into one record.
 */
#include "os/ui/ViewInspection.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"
#include "os/ui/WebView.h"
#include "os/ui/View.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ui {

namespace {

bool drawsAtAll(const View& view)
{
    return !view.isHidden() && view.alpha() >= 0.01;
}

void collectTexts(const View& view, std::vector<std::string>& texts)
{
    // Stopping here drops the whole subtree. Views above the starting one are not tested, so a
    // visible view inside a hidden parent still gives its texts.
    if (!drawsAtAll(view))
        return;
    if (std::optional<std::string> text = ownText(view))
        texts.push_back(std::move(*text));
    for (const std::shared_ptr<View>& subview : view.subviews())
        collectTexts(*subview, texts);
}

} // namespace

std::string viewClassName(const View& view)
{
    return className(typeid(view));
}

std::string className(const std::type_info& type)
{
    const char* mangled = type.name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; on failure the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // "ui::Label" has its last colons at 2, so substr(4) leaves "Label".
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::optional<std::string> ownText(const View& view)
{
    std::string text;
    if (const auto* label = dynamic_cast<const Label*>(&view))
        text = label->text();
    else if (const auto* button = dynamic_cast<const Button*>(&view))
        text = button->title(button->state());
    else if (const auto* field = dynamic_cast<const TextField*>(&view))
        text = field->shownText();
    else if (const auto* textView = dynamic_cast<const TextView*>(&view))
        text = textView->text();
    else if (const auto* web = dynamic_cast<const WebView*>(&view))
        text = web->pageText();
    if (text.empty())
        return std::nullopt;
    return text;
}

bool isShowing(const View& view)
{
    for (const View* v = &view; v; v = v->superview()) {
        // Each alpha is tested alone, not multiplied: a view at 0.05 in a parent at 0.05 still
        // counts as showing.
        if (!drawsAtAll(*v))
            return false;
    }
    return true;
}

std::vector<std::string> visibleTexts(const View& view)
{
    std::vector<std::string> texts;
    collectTexts(view, texts);
    return texts;
}

void recordViewChange(const std::string& kind, const View& view)
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    // Tested first so that a closed transcript costs no walk of the subtree.
    if (!transcript.isOpen())
        return;
    nlohmann::json fields = { { "class", viewClassName(view) }, { "texts", visibleTexts(view) } };
    if (!view.accessibilityIdentifier().empty())
        fields["id"] = view.accessibilityIdentifier();
    transcript.record(kind, fields);
}

} // namespace ui
