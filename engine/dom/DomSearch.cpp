/*
 * Walks the elements below a root with a stack of its own and lets a visitor decide when to stop;
 * both searches are built on that walk and differ in whether they go on after a match.
 */
#include "engine/dom/DomSearch.h"

#include "engine/dom/DomNode.h"

#include <string>

namespace ostrel {

void DomSearch::forEachElement(const DomNode* root, const std::function<bool(DomNode&)>& visit)
{
    if (!root)
        return;
    // Children are pushed last to first so that the first is popped next. With children A and B,
    // where A holds A1, the visits run A, A1, B.
    std::vector<DomNode*> stack(root->children().rbegin(), root->children().rend());
    while (!stack.empty()) {
        DomNode* node = stack.back();
        stack.pop_back();
        if (!node->isElement() || node->isPending())
            continue;
        if (!visit(*node))
            return;
        stack.insert(stack.end(), node->children().rbegin(), node->children().rend());
    }
}

std::vector<DomNode*> DomSearch::findAll(const DomNode* root, const Test& test)
{
    std::vector<DomNode*> found;
    forEachElement(root, [&](DomNode& element) {
        if (test(element))
            found.push_back(&element);
        return true;
    });
    return found;
}

DomNode* DomSearch::findFirst(const DomNode* root, const Test& test)
{
    DomNode* found = nullptr;
    forEachElement(root, [&](DomNode& element) {
        if (test(element))
            found = &element;
        return !found;
    });
    return found;
}

DomSearch::Test DomSearch::attributeEquals(std::string_view name, std::string_view value)
{
    // The strings are copied because the returned test can outlive the views.
    return [name = std::string(name), value = std::string(value)](const DomNode& element) {
        const std::string* actual = element.attribute(name);
        return actual && *actual == value;
    };
}

} // namespace ostrel
