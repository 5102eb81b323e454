/*
 * Builds one script text from the added modules: the opening, one definition per module in the
 * order added, the loader, then the call that requires the entry. Definitions only store
 * functions, so no module body runs until require reaches it. Modules and entry may be set in any
 * order, since the entry is looked up only when the text is built.
 */
#include "ScriptBundle.h"

#include <algorithm>

namespace embed {
namespace {

// The loader around the modules. Module functions are not strict on their
// own account (third-party modules must run as written); our own modules say
// 'use strict' themselves.
constexpr const char* kPrologue =
    "(function (global) {\n"
    "var definitions = Object.create(null);\n";

// A module enters loaded before its function runs, so two modules that require each other get the
// exports filled so far instead of recursing without end. Both './util.js' and 'util' become
// 'util'.
constexpr const char* kLoader =
    "var loaded = Object.create(null);\n"
    "function moduleName(request) {\n"
    "  var name = String(request);\n"
    "  if (name.slice(0, 2) === './') name = name.slice(2);\n"
    "  if (name.slice(-3) === '.js') name = name.slice(0, -3);\n"
    "  return name;\n"
    "}\n"
    "function require(request) {\n"
    "  var name = moduleName(request);\n"
    "  var module = loaded[name];\n"
    "  if (module) return module.exports;\n"
    "  var definition = definitions[name];\n"
    "  if (!definition) throw new Error(\"Cannot find module '\" + request + \"'\");\n"
    "  module = loaded[name] = { exports: {} };\n"
    "  definition.call(module.exports, module.exports, require, module, global);\n"
    "  return module.exports;\n"
    "}\n";

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

bool ScriptBundle::addModule(Module module)
{
    const bool taken = std::any_of(m_modules.begin(), m_modules.end(),
        [&](const Module& existing) { return existing.name == module.name; });
    if (taken)
        return false;
    m_modules.push_back(std::move(module));
    return true;
}

std::string ScriptBundle::text(std::string& error) const
{
    // The entry is compared as it stands, without the loader's trimming: './main' fails here when
    // the module is named 'main'.
    const bool haveEntry = std::any_of(m_modules.begin(), m_modules.end(),
        [&](const Module& module) { return module.name == m_entry; });
    if (!haveEntry) {
        error = "entry module '" + m_entry + "' is not in the bundle";
        return {};
    }
    std::string out = kPrologue;
    for (const Module& module : m_modules) {
        out += "definitions[" + quoted(module.name) + "] = function (exports, require, module, global) {\n";
        out += module.text;
        // The module's last line may be a line comment.
        out += "\n};\n";
    }
    out += kLoader;
    out += "require(" + quoted(m_entry) + ");\n";
    out += "})(this);\n";
    return out;
}

std::string ScriptBundle::moduleNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size test keeps a file named just ".js" from ending up with an empty name; "lib/a.js"
    // gives "a".
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0)
        name.resize(name.size() - 3);
    return name;
}

} // namespace embed
