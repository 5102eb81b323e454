#pragma once

// The programs the benchmarks that run pages start: the built player (or
// another build of it) and the browser they compare it with.

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace bench {

// Chromium: the program OSTREL_BENCH_CHROMIUM names, else /usr/bin/chromium
// when it exists; empty when there is none (the player then runs alone).
inline std::string chromiumProgram()
{
    if (const char* named = std::getenv("OSTREL_BENCH_CHROMIUM"))
        return named;
    return access("/usr/bin/chromium", X_OK) == 0 ? "/usr/bin/chromium" : "";
}

// The built player, or another build of it named by OSTREL_BENCH_PLAYER (to
// compare two builds on the same page).
inline std::string playerProgram()
{
    if (const char* named = std::getenv("OSTREL_BENCH_PLAYER"))
        return named;
    return OSTREL_PLAYER_PROGRAM;
}

} // namespace bench
