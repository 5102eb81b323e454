#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace ostrel {

class DomNode;

// Element searches below a root element, depth first in document order. The
// root itself is not tested; text and other nodes are skipped, template
// contents are not entered, and pending nodes (not yet reached by the parse)
// are neither tested nor entered. Main thread.
class DomSearch {
public:
    using Test = std::function<bool(const DomNode& element)>;

    // Every matching element; empty for a null root.
    [[nodiscard]] static std::vector<DomNode*> findAll(const DomNode* root, const Test& test);
    // The first matching element, or null.
    [[nodiscard]] static DomNode* findFirst(const DomNode* root, const Test& test);
    // A test that an attribute (name looked up case-insensitively) equals the
    // value exactly. The value is copied.
    [[nodiscard]] static Test attributeEquals(std::string_view name, std::string_view value);

private:
    // Calls `visit` for each element until it returns false.
    static void forEachElement(const DomNode* root, const std::function<bool(DomNode&)>& visit);
};

} // namespace ostrel
