// The script classes "Node" and "Text": tree values and tree changes common
// to every node wrapper. Each first flushes the text that scripts wrote.

#include "engine/dom/DomClasses.h"
#include "engine/dom/DomDocument.h"
#include "engine/dom/DomNode.h"
#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomParser.h"
#include "engine/dom/DomScriptValues.h"

#include <vector>

namespace ostrel {

namespace {

// The wrapper's node after a flush, or null when the wrapper is cut loose.
DomNode* flushedNode(Node& self)
{
    if (!self.parser() || !self.node())
        return nullptr;
    self.parser()->flush();
    return self.node();
}

// The node of a Node argument, or null for anything else.
DomNode* nodeArgument(const ScriptArguments& args, size_t index)
{
    Node* wrapper = args.objectAs<Node>(index, kNodeClass);
    return wrapper ? wrapper->node() : nullptr;
}

const DomNode* firstTextChild(const DomNode& node)
{
    for (const DomNode* child : node.children()) {
        if (child->kind() == DomNodeKind::Text && !child->isPending())
            return child;
    }
    return nullptr;
}

JSValueRef childNodes(Node& self, JSContextRef context)
{
    DomNode* node = flushedNode(self);
    if (!node)
        return nullptr;
    std::vector<DomNode*> children;
    if (node->isElement()) {
        for (DomNode* child : node->children()) {
            if (!child->isPending())
                children.push_back(child);
        }
    }
    return domNodeArray(context, *self.parser(), children);
}

JSValueRef innerText(Node& self, JSContextRef context)
{
    DomNode* node = flushedNode(self);
    if (!node)
        return nullptr;
    const DomNode* text = node->isElement() ? firstTextChild(*node) : nullptr;
    return text ? scriptString(context, text->text()) : JSValueMakeNull(context);
}

JSValueRef content(Node& self, JSContextRef context)
{
    DomNode* node = flushedNode(self);
    if (!node)
        return nullptr;
    const std::string* value = node->isElement() ? node->attribute("content") : nullptr;
    return value ? scriptString(context, *value) : JSValueMakeNull(context);
}

JSValueRef nodeValue(Node& self, JSContextRef context)
{
    DomNode* node = flushedNode(self);
    if (!node)
        return nullptr;
    return node->kind() == DomNodeKind::Text ? scriptString(context, node->text()) : JSValueMakeNull(context);
}

// The document node has no wrapper, so the root element has no parent here.
JSValueRef parentNode(Node& self, JSContextRef context)
{
    DomNode* node = flushedNode(self);
    if (!node)
        return nullptr;
    DomNode* parent = node->parent();
    if (!parent || parent->isPending())
        return nullptr;
    return domNodeValue(context, *self.parser(), parent);
}

// Tells the wrappers of `child` and of the nodes below it that wait for it
// that a script put them into the document, when it did. Whether the child
// is in the document is asked only when some wrapper waits: the answer
// walks up the tree, which a script building a deep chain of detached
// elements would otherwise pay at every append.
void announceInsertion(DomParser& parser, DomNode& child)
{
    std::vector<Node*> waiting;
    std::vector<DomNode*> pending { &child };
    while (!pending.empty()) {
        DomNode* node = pending.back();
        pending.pop_back();
        if (Node* wrapper = node->wrapper(); wrapper && wrapper->awaitsDocument())
            waiting.push_back(wrapper);
        pending.insert(pending.end(), node->children().begin(), node->children().end());
    }
    if (waiting.empty() || !parser.isInDocument(child))
        return;
    for (Node* wrapper : waiting)
        wrapper->onInsertedByScript();
}

JSValueRef appendChild(Node& self, const ScriptArguments& args)
{
    DomNode* node = flushedNode(self);
    DomNode* child = nodeArgument(args, 0);
    if (node && child) {
        self.parser()->document().insertChild(*node, *child, nullptr);
        announceInsertion(*self.parser(), *child);
        return args.at(0);
    }
    return nullptr;
}

// A reference that is missing or not a child of this node appends. The
// three tree changes give the node they moved, as scripts chain on it.
JSValueRef insertBefore(Node& self, const ScriptArguments& args)
{
    DomNode* node = flushedNode(self);
    DomNode* child = nodeArgument(args, 0);
    if (node && child) {
        self.parser()->document().insertChild(*node, *child, nodeArgument(args, 1));
        announceInsertion(*self.parser(), *child);
        return args.at(0);
    }
    return nullptr;
}

// Takes the child out of whatever parent it has.
JSValueRef removeChild(Node& self, const ScriptArguments& args)
{
    DomNode* node = flushedNode(self);
    DomNode* child = nodeArgument(args, 0);
    if (!node || !child)
        return nullptr;
    self.parser()->document().detach(*child);
    return args.at(0);
}

// True only for a direct child.
JSValueRef contains(Node& self, const ScriptArguments& args)
{
    DomNode* node = flushedNode(self);
    DomNode* other = nodeArgument(args, 0);
    return scriptBoolean(args.context(), node && other && other->parent() == node);
}

constexpr ScriptPropertyEntry kNodeProperties[] = {
    { "childNodes", ScriptBinding::getter<Node, kNodeClass, &childNodes>, nullptr },
    { "innerText", ScriptBinding::getter<Node, kNodeClass, &innerText>, nullptr },
    { "content", ScriptBinding::getter<Node, kNodeClass, &content>, nullptr },
    { "nodeValue", ScriptBinding::getter<Node, kNodeClass, &nodeValue>, nullptr },
    { "parentNode", ScriptBinding::getter<Node, kNodeClass, &parentNode>, nullptr },
};

constexpr ScriptFunctionEntry kNodeFunctions[] = {
    { "appendChild", ScriptBinding::method<Node, kNodeClass, &appendChild> },
    { "insertBefore", ScriptBinding::method<Node, kNodeClass, &insertBefore> },
    { "removeChild", ScriptBinding::method<Node, kNodeClass, &removeChild> },
    { "contains", ScriptBinding::method<Node, kNodeClass, &contains> },
};

} // namespace

constinit const ScriptClass kNodeClass { "Node", nullptr, kNodeFunctions, kNodeProperties };
constinit const ScriptClass kTextClass { "Text", &kNodeClass, {}, {} };

} // namespace ostrel
