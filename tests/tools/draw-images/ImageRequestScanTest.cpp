/*
 * Writes a small source tree into a temporary folder, scans it with three table rows and compares
 * all three parts of the result: the images found, the call left unexplained and the row that
 * matches nothing.
 */
#include "ImageRequestScan.h"

#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace drawimages {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the scan reads it.
    std::ofstream(path) << text;
}

// A small tree with one file per kind of lookup: names at the call, a choice
// between two, a name built from a table row, a numbered series, and a
// lookup no row explains, which the scan must name rather than pass over.
TEST(ImageRequestScanTest, NamesAtTheCallAndFromTheRowsAreFoundAndAnUnexplainedLookupIsNamed)
{
    testsupport::ScopedTempDir root("image-scan");
    // The scan walks all four directories and would throw on a missing one, so channel and vendors
    // exist here although they stay empty.
    for (const char* top : { "app", "channel", "platform", "vendors" })
        fs::create_directories(root / top);
    // The "Checkmark" call wraps its literal in another call, so it is not read as a name. As an
    // app lookup it need not be explained either, and it must show up nowhere in the result.
    write(root / "platform/pay/Cell.cpp",
        "void f() {\n"
        "    view->setImage(hv_imagePathForResource(\"coupon_line\"));\n"
        "    mark->setImage(hv_imagePathForResource(selected ? \"select\" : \"unselect\"));\n"
        "    icon->setImage(hv_imagePathForResource(row.icon));\n"
        "    toast->setImage(ui::Image::imageNamed(tarvoSDKStr(\"Checkmark\")));\n"
        "}\n");
    write(root / "platform/pay/Rows.cpp", "{ 0, \"aliPay\" },\n{ 1, \"wePay\" },\n");
    // With kFrames = 3 and a first number of 0, the series is loading_0 to loading_2. The last
    // call, on `name`, has no row.
    write(root / "platform/core/Refresh.cpp",
        "constexpr int kFrames = 3;\n"
        "auto frame = hv_imagePathForCommonResource(\"loading/loading_\" + std::to_string(i), \"png\");\n"
        "auto other = hv_imagePathForResource(name);\n");
    write(root / "app/Shell.cpp", "view->setImage(ui::Image::imageNamed(\"splash\"));\n");
    // A declaration, which the scan must skip; taken for a call, it would add a second unexplained
    // entry.
    write(root / "platform/core/Images.h",
        "std::shared_ptr<const ui::Image> hv_imagePathForResource(const std::string& name);\n");

    // The first row's pattern matches both lines of Rows.cpp. The third one matches nothing and
    // must come back as an empty row.
    const std::vector<IndirectLookup> rows {
        { "platform/pay/Cell.cpp", "row.icon", "platform/pay/Rows.cpp", R"re(\{ \d, "(\w+)" \})re" },
        { "platform/core/Refresh.cpp", "\"loading/loading_\" + std::to_string(i)", "platform/core/Refresh.cpp",
            R"re(kFrames = (\d+);)re", "loading/loading_", "", 0 },
        { "platform/core/Refresh.cpp", "moved", "platform/core/Refresh.cpp", R"re(kGone = (\d+);)re" },
    };
    const ScanResult scan = scanRequestedImages(root.path(), rows);

    // Leaves out the asking file, so only names and the way they are looked up are compared.
    std::set<std::pair<std::string, ImageLookup>> found;
    for (const RequestedImage& image : scan.images)
        found.insert({ image.name, image.lookup });
    const std::set<std::pair<std::string, ImageLookup>> expected {
        { "coupon_line", ImageLookup::SDKScaled },
        { "select", ImageLookup::SDKScaled },
        { "unselect", ImageLookup::SDKScaled },
        { "aliPay", ImageLookup::SDKScaled },
        { "wePay", ImageLookup::SDKScaled },
        { "loading/loading_0", ImageLookup::SDKPlain },
        { "loading/loading_1", ImageLookup::SDKPlain },
        { "loading/loading_2", ImageLookup::SDKPlain },
        { "splash", ImageLookup::AppNamed },
    };
    EXPECT_EQ(found, expected);
    ASSERT_EQ(scan.unexplained.size(), 1u);
    EXPECT_EQ(scan.unexplained[0].file, "platform/core/Refresh.cpp");
    EXPECT_EQ(scan.unexplained[0].argument, "name");
    ASSERT_EQ(scan.emptyRows.size(), 1u);
    EXPECT_EQ(scan.emptyRows[0].argument, "moved");
}

} // namespace
} // namespace drawimages
