#pragma once

#include <cstdint>

namespace ostrel {

// One built-in program of the display-list renderer: its name and fragment
// stage (GLSL ES 1.00). All share kBuiltInVertexShader, which maps design
// pixels (y down) to clip space through `projectionVector`.
struct BuiltInShader {
    const char* name;
    const char* fragmentSource;
};

extern const char* const kBuiltInVertexShader;

// The shader of a BuiltInProgram index (0 to 7).
const BuiltInShader& builtInShader(int32_t index);

} // namespace ostrel
