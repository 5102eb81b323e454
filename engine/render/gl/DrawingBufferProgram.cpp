/*
 * Names still at 0 are skipped, so a record whose build stopped halfway can be destroyed like a
 * complete one.
 */
#include "engine/render/gl/DrawingBufferProgram.h"

#include "engine/render/gl/GLCalls.h"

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
