#pragma once

// The layering of the tree: which folders each folder's files may include,
// and a reader that checks every `#include "…"` of a source tree against it.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layering {

// Each folder with the folders directly below it that its files may include.
// A folder may include itself and, through the rows it names, everything
// below those. Tests under tests/<folder> follow the row of <folder>.
using LayerTable = std::map<std::string, std::vector<std::string>>;

// The tree's real layering.
[[nodiscard]] const LayerTable& treeLayers();

// Every folder a folder may include: itself and the closure of its row. Empty
// for a folder the table has no row for.
[[nodiscard]] std::set<std::string> allowedFolders(const LayerTable& table, const std::string& folder);

struct Violation {
    std::string file; // relative to the tree's root
    int line = 0;
    std::string include;
    std::string reason;
};

// Reads every C and C++ source and header under `root` (skipping third_party,
// node_modules, hidden folders and build folders) and returns each include
// that the table does not allow, in file order.
[[nodiscard]] std::vector<Violation> checkTree(const std::filesystem::path& root, const LayerTable& table);

} // namespace layering
