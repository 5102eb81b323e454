#pragma once

#include <string_view>

// Whether a name from outside (an IM image's uuid, a picked file's name) may
// become the last component of a path in one of the chat's cache folders: not
// empty, no "/" or "\", no control character (bytes below 0x20 and 0x7F),
// and neither "." nor "..". Anything else could leave the folder or name it
// instead of a file. Any thread.
bool hvIsSafeBaseName(std::string_view name);
