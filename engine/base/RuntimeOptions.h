#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The runtime options: one process-wide map from text key to text value,
// empty at program start. The host sets them before the runtime starts, the
// runtime and player add a few; they survive a reload and are emptied only
// when the runtime stops with clearing requested.
//
// Written from the main thread. Any thread may read (the log, the network and
// GL read options from their own threads); reads and writes are serialised.

// The stored text, or `defaultValue` when the key is absent.
std::string getOptionString(std::string_view key, std::string_view defaultValue = {});

bool hasOption(std::string_view key);

// The stored text converted as the C library's atoi does (leading blanks, an
// optional sign, digits up to the first other character; 0 when there are no
// digits), or `defaultValue` when the key is absent.
int getOptionInt(std::string_view key, int defaultValue);

// True when the stored text is "YES" or "TRUE" in any letter case, or exactly
// "1"; false for any other stored text; `defaultValue` when the key is absent.
bool getOptionBool(std::string_view key, bool defaultValue);

// Inserts or replaces.
void setOption(std::string_view key, std::string_view value);

// Empties the map.
void clearOptions();

} // namespace ostrel
