/*
 * Runs the include checker over the real source tree, checks that the layer table is sound, and
 * tries the checker on a small tree written to a temporary folder. The first and last tests go
 * through checkTree, and describe turns its violations into the failure message. The table test
 * uses allowedFolders alone and reads no files.
 */
#include "LayeringRules.h"

#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace layering {
namespace {

namespace fs = std::filesystem;

std::string describe(const std::vector<Violation>& violations)
{
    std::ostringstream text;
    for (const Violation& v : violations)
        text << v.file << ":" << v.line << ": #include \"" << v.include << "\": " << v.reason << "\n";
    return text.str();
}

void write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on file before
    // checkTree reads it.
    std::ofstream(path) << text;
}

TEST(LayeringTest, EveryIncludeOfTheTreeStaysInItsLayerOrGoesDown)
{
    const std::vector<Violation> violations = checkTree(OSTREL_SOURCE_DIR, treeLayers());
    EXPECT_TRUE(violations.empty()) << describe(violations);
}

TEST(LayeringTest, TheTableRowsNameOnlyFoldersWithRowsAndFormNoCycle)
{
    const LayerTable& table = treeLayers();
    for (const auto& [folder, below] : table) {
        for (const std::string& lower : below) {
            // allowedFolders passes over a name without a row, so a misspelled one would go
            // unnoticed without this check.
            EXPECT_TRUE(table.count(lower)) << folder << " names " << lower << ", which has no row";
            // If the closure of lower leads back to folder, the two depend on each other. A row
            // that names its own folder fails here too.
            EXPECT_FALSE(allowedFolders(table, lower).count(folder)) << folder << " and " << lower << " form a cycle";
        }
    }
}

// A small tree with one file per case shows that the checker names each
// include the table refuses, with its file and line, and passes the rest.
TEST(LayeringTest, AnIncludeTheTableRefusesIsNamedWithItsFileAndLine)
{
    testsupport::ScopedTempDir root("layering");
    const LayerTable table {
        { "os/foundation", {} },
        { "engine/base", { "os/foundation" } },
        { "engine/runtime", { "engine/base" } },
        { "support", {} },
        { "tools/standin-server", {} },
    };
    write(root / "engine/base/Up.cpp", "#include \"engine/base/Up.h\"\n\n#include \"engine/runtime/Context.h\"\n");
    // os/foundation is not in the row of engine/runtime but is reached through engine/base, so
    // both includes pass.
    write(root / "engine/runtime/Down.cpp", "#include \"engine/base/Up.h\"\n#include \"os/foundation/Log.h\"\n");
    write(root / "os/foundation/Log.cpp", "#include <string>\n#include \"engine/base/Up.h\"\n");
    // engine/render has no row in this table, so even an include of the low engine/base is
    // reported.
    write(root / "engine/render/New.cpp", "#include \"engine/base/Up.h\"\n");
    write(root / "engine/base/Beside.cpp", "#include \"Beside.h\"\n#include \"gtest/gtest.h\"\n");
    // The support include passes as a test extra, while the second is refused because the test
    // follows the row of engine/base.
    write(root / "tests/engine/base/UpTest.cpp", "#include \"support/ScopedTempDir.h\"\n#include \"engine/runtime/Context.h\"\n");
    write(root / "third_party/lib/Any.cpp", "#include \"engine/runtime/Context.h\"\n");

    const std::vector<Violation> violations = checkTree(root.path(), table);
    std::vector<std::string> found;
    for (const Violation& v : violations)
        found.push_back(v.file + ":" + std::to_string(v.line) + " " + v.include);
    // The order is that of the sorted paths, not of the writes above.
    EXPECT_EQ(found, (std::vector<std::string> {
                         "engine/base/Up.cpp:3 engine/runtime/Context.h",
                         "engine/render/New.cpp:1 engine/base/Up.h",
                         "os/foundation/Log.cpp:2 engine/base/Up.h",
                         "tests/engine/base/UpTest.cpp:2 engine/runtime/Context.h",
                     }))
        << describe(violations);
}

} // namespace
} // namespace layering
