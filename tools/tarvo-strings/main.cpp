// tarvo-strings: enciphers the channel string table (a JSON object of texts)
// into the bundle file the channel SDK reads, with the key and IV of a
// settings file. --set KEY=VALUE replaces a value first (tests and run.sh
// point the server URLs at a stand-in port with it).
//
//   tarvo-strings --input strings.json --settings Settings.json
//                 --output TarvoSDKAesString.txt [--set KEY=VALUE]...

#include "os/foundation/Crypto.h"
#include "os/foundation/FileIO.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string input;
    std::string settings;
    std::string output;
    std::vector<std::pair<std::string, std::string>> replacements;
};

int usage(const char* message)
{
    std::fprintf(stderr, "tarvo-strings: %s\n"
                         "usage: tarvo-strings --input FILE --settings FILE --output FILE [--set KEY=VALUE]...\n",
        message);
    return 2;
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (name == "--input") {
            options.input = value;
        } else if (name == "--settings") {
            options.settings = value;
        } else if (name == "--output") {
            options.output = value;
        } else if (name == "--set") {
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                return std::nullopt;
            options.replacements.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            return std::nullopt;
        }
    }
    if (options.input.empty() || options.settings.empty() || options.output.empty())
        return std::nullopt;
    return options;
}

// The setting's text as key material of the given size: its bytes, cut or
// padded with zero bytes, as the channel SDK reads it.
std::optional<foundation::Bytes> keyMaterial(const nlohmann::json& settings, const char* name, size_t size)
{
    auto found = settings.find(name);
    if (found == settings.end() || !found->is_string() || found->get_ref<const std::string&>().size() != size)
        return std::nullopt;
    const std::string& text = found->get_ref<const std::string&>();
    return foundation::Bytes(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv)
{
    auto options = parseOptions(argc, argv);
    if (!options)
        return usage("bad arguments");
    foundation::FileError error;
    auto table = foundation::readJsonObjectFile(options->input, error);
    if (!table)
        return usage(("cannot read the table: " + error.message).c_str());
    auto settings = foundation::readJsonObjectFile(options->settings, error);
    if (!settings)
        return usage(("cannot read the settings: " + error.message).c_str());
    for (const auto& [key, value] : options->replacements) {
        if (!table->contains(key))
            return usage(("the table has no key " + key).c_str());
        (*table)[key] = value;
    }
    auto key = keyMaterial(*settings, "ChannelStringTableKey", 32);
    auto iv = keyMaterial(*settings, "ChannelStringTableIV", 16);
    if (!key || !iv)
        return usage("the settings need a 32-character ChannelStringTableKey and a 16-character ChannelStringTableIV");
    const std::string plain = foundation::dumpJson(*table);
    auto sealed = foundation::aesCbc(foundation::CipherDirection::Encrypt, *key, *iv, plain.data(), plain.size());
    if (!sealed)
        return usage("cannot encipher the table");
    if (!foundation::writeFileAtomically(options->output, std::string(sealed->begin(), sealed->end()), error))
        return usage(("cannot write the output: " + error.message).c_str());
    return 0;
}
