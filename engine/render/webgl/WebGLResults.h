#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class ScriptObject;

// getActiveAttrib and getActiveUniform: name "" and size and type 0 when GL
// has nothing to say.
struct WebGLActiveInfo {
    std::string name;
    GLint size = 0;
    GLenum type = 0;
};

struct WebGLShaderPrecisionFormat {
    GLint rangeMin = 0;
    GLint rangeMax = 0;
    GLint precision = 0;
};

// The value of one getParameter name, in the form the script receives it.
struct WebGLParameter {
    enum class Kind {
        kUndefined,
        kNull,
        kNumber,
        kBoolean,
        kText,
        kInt32Array,
        kUint32Array,
        kFloat32Array,
        kUint8Array,
        // A bound WebGL object (never null: none is kNull).
        kObject,
    };

    Kind kind = Kind::kUndefined;
    double number = 0;
    bool boolean = false;
    std::string text;
    // The elements of the array kinds, converted by the binding to the
    // array's element type.
    std::vector<double> elements;
    // Not counted: the context keeps the object bound while the call runs.
    ScriptObject* object = nullptr;
};

} // namespace ostrel
