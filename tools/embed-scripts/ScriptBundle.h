#pragma once

#include <string>
#include <vector>

namespace embed {

// One built-in script made of CommonJS-style modules. Each module file keeps
// its text unchanged inside a function (exports, require, module, global);
// a small loader runs the entry module once, and every module at most once,
// when it is first required. Module names are the file names without ".js",
// and `require` takes them with or without a leading "./" and a trailing
// ".js", so third-party modules that require their siblings run as they are.
class ScriptBundle {
public:
    struct Module {
        std::string name;
        std::string text;
    };

    // Adds a module; false when a module of that name is already there.
    [[nodiscard]] bool addModule(Module module);
    void setEntry(std::string name) { m_entry = std::move(name); }

    // The script text: one function called with the global object. Empty with
    // the error text filled when the entry is not one of the modules.
    [[nodiscard]] std::string text(std::string& error) const;

    // The module name of a file path: its last path component without ".js".
    [[nodiscard]] static std::string moduleNameOf(const std::string& path);

private:
    std::vector<Module> m_modules;
    std::string m_entry;
};

} // namespace embed
