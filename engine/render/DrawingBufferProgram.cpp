/*
 * Deletes the program and its two shaders on destruction, skipping any whose name is 0.
 */
#include "engine/render/DrawingBufferProgram.h"

#include "engine/render/GLCalls.h"

namespace ostrel {

DrawingBufferProgram::~DrawingBufferProgram()
{
    if (program)
        cachedDeleteProgram(program);
    if (vertexShader)
        cachedDeleteShader(vertexShader);
    if (fragmentShader)
        cachedDeleteShader(fragmentShader);
}

} // namespace ostrel
