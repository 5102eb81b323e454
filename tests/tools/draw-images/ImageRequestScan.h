#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace drawimages {

// Where a name is looked up: the SDK's resource bundle with a scale suffix
// ("name@2x.png", "name@3x.png"), the SDK's bundle as named ("name.png"), or
// the app's own images by name (plain, @2x or @3x).
enum class ImageLookup { SDKScaled, SDKPlain, AppNamed };

struct RequestedImage {
    std::string name;
    ImageLookup lookup;
    std::string source; // the file that asks for it, relative to the tree

    auto operator<=>(const RequestedImage&) const = default;
};

// A lookup whose name is not written at the call: where the names it can take
// are written instead. `pattern` runs over `namesFile` (the call's own file
// when empty) and its first group is
// a name, or a braced list of names in quotes; `prefix` and `suffix` are put
// around each. A numbered row's group is instead a count N, and its names are
// the numbers firstNumber … firstNumber + N − 1 between prefix and suffix.
struct IndirectLookup {
    std::string callFile;
    std::string argument; // the call's argument as written
    std::string namesFile;
    std::string pattern;
    std::string prefix = {};
    std::string suffix = {};
    int firstNumber = kNotNumbered;

    static constexpr int kNotNumbered = -1;
};

// A call site of an SDK lookup whose argument is not a plain name.
struct IndirectCall {
    std::string file;
    std::string argument;
};

struct ScanResult {
    std::set<RequestedImage> images;
    // Indirect SDK lookups no row of the table explains, and rows whose
    // pattern found nothing (the code they describe has moved).
    std::vector<IndirectCall> unexplained;
    std::vector<IndirectLookup> emptyRows;
};

// Reads every source file under the tree's app/, channel/, platform/ and
// vendors/ for the images its code asks for: the literal names of the SDK's
// lookups (hv_imagePathForResource, hv_imagePathForCommonResource, imKitImage)
// and of the app's (ui::Image::imageNamed), and the names the rows of
// `indirect` find for the calls that build their names.
ScanResult scanRequestedImages(const std::filesystem::path& root, const std::vector<IndirectLookup>& indirect);

// The string literals in `text`, in order.
std::vector<std::string> stringLiterals(const std::string& text);

} // namespace drawimages
