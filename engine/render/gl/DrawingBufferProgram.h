#pragma once

#include <GLES2/gl2.h>

namespace ostrel {

// A linked shader program with its two shaders and the locations of the
// "a_position" and "a_coord" attributes, as the drawing buffer keeps its copy
// program. Names of 0 and locations of -1 mean the step that makes them
// failed. Destroying the record deletes the program and both shaders; the
// context that made them (or one of its sharegroup) must be current.
//
// Thread: main thread only.
struct DrawingBufferProgram {
    DrawingBufferProgram() = default;
    ~DrawingBufferProgram();
    DrawingBufferProgram(const DrawingBufferProgram&) = delete;
    DrawingBufferProgram& operator=(const DrawingBufferProgram&) = delete;

    bool usable() const { return program != 0 && positionLocation >= 0 && coordLocation >= 0; }

    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLint positionLocation = -1;
    GLint coordLocation = -1;
};

} // namespace ostrel
