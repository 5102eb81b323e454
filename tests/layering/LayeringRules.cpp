/*
 * Compares the quoted includes of a source tree with a table of folders and returns those the
 * table refuses. checkTree collects and sorts the source files and passes each to checkFile, which
 * finds the table row for the file's folder, expands it through allowedFolders and tests the file
 * line by line. Violations gather in one vector in the order found. The text is matched without
 * preprocessing, so an include in an inactive #if branch counts too.
 */
#include "LayeringRules.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace layering {
namespace {

namespace fs = std::filesystem;

// The top folders of our own code. An include whose path starts elsewhere
// (a library's header found through the include path) is not ours to check.
const std::set<std::string> kOwnTops { "app", "bench", "channel", "engine", "os", "platform", "support", "tools", "vendors" };

// What every test folder may include beyond its own row: the shared test
// helpers and the loopback stand-in server.
const std::vector<std::string> kTestExtras { "support", "tools/standin-server" };

std::string topOf(const std::string& path)
{
    return path.substr(0, path.find('/'));
}

bool isSkippedFolder(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    // A build folder is recognised by its CMakeCache.txt, whatever its name.
    return name.empty() || name[0] == '.' || name == "third_party" || name == "node_modules"
        || fs::exists(folder / "CMakeCache.txt");
}

bool isSource(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".c" || extension == ".cpp";
}

// The folder whose row a file follows, and whether it is test code.
std::pair<std::string, bool> ruleFolder(const std::string& relativeFolder)
{
    if (relativeFolder == "tests")
        return { "support", true };
    // Six characters are "tests/", so tests/engine/base follows the row of engine/base.
    if (relativeFolder.starts_with("tests/"))
        return { relativeFolder.substr(6), true };
    return { relativeFolder, false };
}

void checkFile(const fs::path& root, const fs::path& file, const LayerTable& table, std::vector<Violation>& out)
{
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::string relative = fs::relative(file, root).generic_string();
    const std::string folder = fs::path(relative).parent_path().generic_string();
    const auto [rule, isTest] = ruleFolder(folder);
    std::set<std::string> allowed = allowedFolders(table, rule);
    if (isTest) {
        for (const std::string& extra : kTestExtras) {
            const std::set<std::string> more = allowedFolders(table, extra);
            allowed.insert(more.begin(), more.end());
            allowed.insert(extra);
        }
    }
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        if (!std::regex_search(text, match, kInclude))
            continue;
        const std::string include = match[1];
        if (include.find('/') == std::string::npos || !kOwnTops.count(topOf(include)))
            continue; // beside the file, or not our code
        // The whole folder has to match: a row that allows engine/render does not thereby allow
        // engine/render/gl.
        const std::string target = fs::path(include).parent_path().generic_string();
        // This has to be asked of the table itself, because allowedFolders returns the folder even
        // when it has no row. Without a row, each include that gets this far is reported, even one
        // from the same folder.
        if (!table.count(rule))
            out.push_back({ relative, line, include, "the layer table has no row for " + rule });
        else if (!allowed.count(target))
            out.push_back({ relative, line, include, rule + " may not include " + target });
    }
}

} // namespace

std::set<std::string> allowedFolders(const LayerTable& table, const std::string& folder)
{
    std::set<std::string> seen;
    std::vector<std::string> pending { folder };
    while (!pending.empty()) {
        const std::string next = pending.back();
        pending.pop_back();
        // A folder reached through two rows, or round a cycle, is expanded once, so the loop ends
        // for any table.
        if (!seen.insert(next).second)
            continue;
        if (auto row = table.find(next); row != table.end())
            pending.insert(pending.end(), row->second.begin(), row->second.end());
    }
    return seen;
}

std::vector<Violation> checkTree(const fs::path& root, const LayerTable& table)
{
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && isSkippedFolder(it->path())) {
            // The continue alone would skip just this entry; the iterator would still descend into
            // the folder.
            it.disable_recursion_pending();
            continue;
        }
        // Files directly in the root belong to no folder and so have no row to follow.
        if (it->is_regular_file() && isSource(it->path()) && it->path().parent_path() != root)
            files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());
    std::vector<Violation> out;
    for (const fs::path& file : files)
        checkFile(root, file, table, out);
    return out;
}

} // namespace layering
