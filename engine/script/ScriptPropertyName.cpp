/*
 * Makes one script string per fixed name, so native code can look names up by index. createTable
 * fills the table that get reads; text reads the plain list and needs no set-up.
 */
#include "engine/script/ScriptPropertyName.h"

#include <JavaScriptCore/JavaScript.h>

namespace ostrel {

namespace {

// The order must match the Index enum, since an index picks the entry: kLength is 3 and gives
// "length".
constexpr const char* kNames[ScriptPropertyName::kCount] = {
    "", "name", "prototype", "length", "type", "size", "index", "x", "y", "width", "height",
    "left", "right", "top", "bottom", "rangeMin", "rangeMax", "precision",
    "onOpen", "onSuccess", "onError", "onMsg", "onClose", "set",
};

// Made once and kept for the life of the process.
JSStringRef s_strings[ScriptPropertyName::kCount] = {};
bool s_created = false;

} // namespace

void ScriptPropertyName::createTable()
{
    if (s_created)
        return;
    for (int i = 0; i < kCount; ++i)
        s_strings[i] = JSStringCreateWithUTF8CString(kNames[i]);
    s_created = true;
}

JSStringRef ScriptPropertyName::get(int index)
{
    if (index < 0 || index >= kCount)
        return nullptr;
    return s_strings[index];
}

const char* ScriptPropertyName::text(int index)
{
    return index < 0 || index >= kCount ? "" : kNames[index];
}

} // namespace ostrel
