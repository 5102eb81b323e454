/*
 * Finds the images that source code asks for by searching its text, without parsing it. The scan
 * first walks the tree and looks in each source file for calls of the functions in kLookups; a
 * call either yields the names written in it or is checked against the caller's table of indirect
 * lookups. It then goes through that table and runs each row's pattern to add the names those
 * calls build. Both passes fill one ScanResult, whose set merges repeated requests from the same
 * file.
 */
#include "ImageRequestScan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

namespace drawimages {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a row that points to a missing file ends up
// among the empty rows.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between the parenthesis at `open` and the one that closes it.
std::string argumentAt(const std::string& text, size_t open)
{
    // `open` must be the position of the parenthesis itself, which brings the depth to 1.
    // Parentheses inside string literals do not count: for f(g("a)"), 1) the result is g("a)"), 1.
    int depth = 0;
    bool inString = false;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // literal.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    // The call is never closed, so everything up to the end of the text is returned.
    return text.substr(open + 1);
}

// A lookup names its images at the call when its argument is one literal or
// a choice between two.
bool namesAtCall(const std::string& argument)
{
    // The condition of a choice may hold neither a quote nor a question mark. A choice that
    // compares with a literal therefore does not match and needs a row of its own.
    static const std::regex kNamed(R"re(^"[^"]*"$|^[^"?]+\?\s*"[^"]*"\s*:\s*"[^"]*"$)re");
    return std::regex_match(argument, kNamed);
}

struct Lookup {
    const char* function;
    ImageLookup lookup;
    const char* prefix;
    // When false, a call whose name is not written out and has no row is passed over instead of
    // being reported.
    bool indirectMustBeExplained;
};

// imKitImage's indirect names come from the IM kit's own tables and are the
// kit's to check; the SDK's lookups are all accounted for here.
constexpr Lookup kLookups[] = {
    { "hv_imagePathForResource", ImageLookup::SDKScaled, "", true },
    { "hv_imagePathForCommonResource", ImageLookup::SDKPlain, "", true },
    { "imKitImage", ImageLookup::SDKScaled, "im_kit/", false },
    { "ui::Image::imageNamed", ImageLookup::AppNamed, "", false },
};

std::string trimmed(const std::string& text)
{
    // Blank text gives npos here, which substr would answer with an exception, hence the test
    // before the cut. Newlines are trimmed because an argument may start on the line after the
    // call.
    const size_t first = text.find_first_not_of(" \t\n");
    const size_t last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void scanFile(
    const fs::path& root, const fs::path& file, const std::vector<IndirectLookup>& indirect, ScanResult& result)
{
    // Written with forward slashes, since it is compared with the callFile of the rows.
    const std::string relative = fs::relative(file, root).generic_string();
    const std::string text = readFile(file);
    for (const Lookup& lookup : kLookups) {
        // The parenthesis keeps longer names that merely begin like this one from matching; the
        // check of the previous character does the same for the front.
        const std::string call = std::string(lookup.function) + "(";
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            // Declarations and definitions name a parameter, not an image.
            const size_t lineStart = text.rfind('\n', at) + 1;
            // On the first line rfind finds no newline, and npos + 1 wraps to 0, the start of the
            // text.
            const std::string before = text.substr(lineStart, at - lineStart);
            const char previous = at > 0 ? text[at - 1] : ' ';
            const bool longerName = std::isalnum(static_cast<unsigned char>(previous)) || previous == '_';
            if (before.starts_with("std::shared_ptr<const ui::Image> ") || longerName)
                continue;
            // The name is the first argument; a type or a bundle may follow.
            const std::string argument = argumentAt(text, at + call.size() - 1);
            // Cuts at the first comma, wherever it stands, and a row's argument has to equal the
            // text that is left.
            const std::string first = trimmed(argument.substr(0, argument.find(',')));
            if (namesAtCall(first)) {
                for (std::string name : stringLiterals(first)) {
                    // candidateFiles-style lookups add the extension themselves, so "splash.png"
                    // is kept as "splash".
                    if (lookup.lookup == ImageLookup::AppNamed && name.ends_with(".png"))
                        name.resize(name.size() - 4);
                    result.images.insert({ lookup.prefix + name, lookup.lookup, relative });
                }
                continue;
            }
            // An explained call adds no image here; its names come from the row's pattern in
            // scanRequestedImages().
            const bool explained = std::ranges::any_of(
                indirect, [&](const IndirectLookup& row) { return row.callFile == relative && row.argument == first; });
            if (!explained && lookup.indirectMustBeExplained)
                result.unexplained.push_back({ relative, first });
        }
    }
}

ImageLookup lookupOfCall(const fs::path& root, const IndirectLookup& row)
{
    // A row does not say which function it belongs to, so the call is looked up again in its file.
    // Whatever is not found as a common resource counts as scaled.
    const std::string text = readFile(root / row.callFile);
    return text.find("hv_imagePathForCommonResource(" + row.argument) != std::string::npos ? ImageLookup::SDKPlain
                                                                                           : ImageLookup::SDKScaled;
}

} // namespace

std::vector<std::string> stringLiterals(const std::string& text)
{
    // Escapes are matched so that they do not end a literal, but stay in the result as written.
    static const std::regex kLiteral(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> literals;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kLiteral); it != std::sregex_iterator(); ++it)
        literals.push_back((*it)[1]);
    return literals;
}

ScanResult scanRequestedImages(const fs::path& root, const std::vector<IndirectLookup>& indirect)
{
    ScanResult result;
    for (const char* top : { "app", "channel", "platform", "vendors" }) {
        // Throws when one of the four directories is missing.
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                scanFile(root, entry.path(), indirect, result);
        }
    }
    for (const IndirectLookup& row : indirect) {
        const std::string text = readFile(root / (row.namesFile.empty() ? row.callFile : row.namesFile));
        const std::regex pattern(row.pattern);
        const ImageLookup lookup = lookupOfCall(root, row);
        bool found = false;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
            const std::string group = (*it)[1];
            std::vector<std::string> names = stringLiterals(group);
            // A count such as 3 with first number 0 gives 0, 1 and 2. The group must be digits, as
            // std::stoi throws on other text.
            if (row.firstNumber != IndirectLookup::kNotNumbered) {
                for (int number = row.firstNumber; number < row.firstNumber + std::stoi(group); ++number)
                    names.push_back(std::to_string(number));
            } else if (names.empty()) {
                // The group held no quotes, so it is itself the name.
                names.push_back(group);
            }
            // The request is filed under the file that makes the call, even when the name was
            // found in another.
            for (const std::string& name : names)
                result.images.insert({ row.prefix + name + row.suffix, lookup, row.callFile });
            found = true;
        }
        if (!found)
            result.emptyRows.push_back(row);
    }
    return result;
}

} // namespace drawimages
