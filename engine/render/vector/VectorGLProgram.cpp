#include "engine/render/vector/VectorGLProgram.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLCalls.h"

#include <string>

namespace ostrel {

namespace {

constexpr const char* kHeader = "#version 100\n#define UNIFORMARRAY_SIZE 11\n\n";
constexpr const char* kEdgeAntialias = "#define EDGE_AA 1\n";

constexpr const char* kVertexShader = R"(
uniform vec2 viewSize;
uniform int flipY;
attribute vec2 vertex;
attribute vec2 tcoord;
varying vec2 ftcoord;
varying vec2 fpos;

void main(void)
{
    ftcoord = tcoord;
    fpos = vertex;
    float y = 2.0 * vertex.y / viewSize.y - 1.0;
    if (flipY > 0)
        y = -y;
    gl_Position = vec4(2.0 * vertex.x / viewSize.x - 1.0, y, 0.0, 1.0);
}
)";

// What both fragment programs declare: the uniforms, varyings and the
// stroke mask.
constexpr const char* kFragmentCommon = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform vec4 frag[UNIFORMARRAY_SIZE];
uniform sampler2D tex;
varying vec2 ftcoord;
varying vec2 fpos;

#define scissorMat mat3(frag[0].xyz, frag[1].xyz, frag[2].xyz)
#define paintMat mat3(frag[3].xyz, frag[4].xyz, frag[5].xyz)
#define innerCol frag[6]
#define outerCol frag[7]
#define scissorExt frag[8].xy
#define scissorScale frag[8].zw
#define extent frag[9].xy
#define radius frag[9].z
#define feather frag[9].w
#define strokeMult frag[10].x
#define strokeThr frag[10].y
#define texType int(frag[10].z + 0.5)
#define shaderType int(frag[10].w + 0.5)

float strokeMask()
{
#ifdef EDGE_AA
    return min(1.0, (1.0 - abs(ftcoord.x * 2.0 - 1.0)) * strokeMult) * min(1.0, ftcoord.y);
#else
    return 1.0;
#endif
}
)";

// Shader types: 0 colour or box gradient, 1 image pattern, 2 stencil only,
// 3 textured triangles, 4 gradient texture sampled by distance, 5 text
// command, 6 image command and clip layer. Texture types: 0 premultiplied
// RGBA, 1 straight RGBA, 2 alpha in the red channel.
// The texel and gradient functions, shared by the paths program and the
// gradient-fill program so both compute the same values.
constexpr const char* kGradientFunctions = R"(
float roundedBoxDistance(vec2 pt, vec2 ext, float rad)
{
    vec2 d = abs(pt) - (ext - vec2(rad, rad));
    return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - rad;
}

vec4 texel(vec2 uv)
{
    vec4 c = texture2D(tex, uv);
    if (texType == 1)
        c = vec4(c.rgb * c.a, c.a);
    else if (texType == 2)
        c = vec4(c.r);
    return c;
}

float gradientPosition()
{
    vec2 pt = (paintMat * vec3(fpos, 1.0)).xy;
    return clamp((roundedBoxDistance(pt, extent, radius) + feather * 0.5) / feather, 0.0, 1.0);
}
)";

constexpr const char* kPathsFragmentShader = R"(
float scissorMask(vec2 p)
{
    vec2 sc = abs((scissorMat * vec3(p, 1.0)).xy) - scissorExt;
    sc = vec2(0.5, 0.5) - sc * scissorScale;
    return clamp(sc.x, 0.0, 1.0) * clamp(sc.y, 0.0, 1.0);
}

void main(void)
{
    float scissor = scissorMask(fpos);
    float strokeAlpha = strokeMask();
#ifdef EDGE_AA
    if (strokeAlpha < strokeThr)
        discard;
#endif
    int type = shaderType;
    vec4 result;
    if (type == 0) {
        result = mix(innerCol, outerCol, gradientPosition()) * strokeAlpha * scissor;
    } else if (type == 1) {
        vec2 pt = (paintMat * vec3(fpos, 1.0)).xy / extent;
        result = texel(pt) * innerCol * strokeAlpha * scissor;
    } else if (type == 2) {
        result = vec4(1.0);
    } else if (type == 3) {
        result = texel(ftcoord) * scissor * innerCol;
    } else if (type == 4) {
        float t = gradientPosition();
        result = texel(vec2(t, t)) * innerCol * strokeAlpha * scissor;
    } else if (type == 5) {
        result = texture2D(tex, ftcoord) * innerCol.a * scissor;
    } else {
        result = texture2D(tex, ftcoord) * innerCol.a;
    }
    gl_FragColor = result;
}
)";

// The image-command type alone, for image quads whose texture coordinates
// lie within the texture: the same arithmetic as that branch of the paths
// program, so the pixels are the same. Within the texture the stroke mask of
// an image command (multiplier 1, threshold -1) is never below its
// threshold, so the paths program's discard would never happen here; leaving
// it out saves a software rasteriser a quarter of the quad's time.
constexpr const char* kImageQuadsFragmentShader = R"(
void main(void)
{
    gl_FragColor = texture2D(tex, ftcoord) * innerCol.a;
}
)";

constexpr const char* kImageQuadsAtFullAlphaFragmentShader = R"(
void main(void)
{
    gl_FragColor = texture2D(tex, ftcoord);
}
)";

// The colour branch of the paths program where its masks are 1 and both
// colours are the same: mix(c, c, t) is c.
constexpr const char* kSolidFillFragmentShader = R"(
void main(void)
{
    gl_FragColor = innerCol;
}
)";

// The gradient-texture branch of the paths program where its masks are 1.
constexpr const char* kGradientFillFragmentShader = R"(
void main(void)
{
    float t = gradientPosition();
    gl_FragColor = texel(vec2(t, t)) * innerCol;
}
)";

// The image-pattern branch of the paths program where its masks are 1.
constexpr const char* kPatternFillFragmentShader = R"(
void main(void)
{
    vec2 pt = (paintMat * vec3(fpos, 1.0)).xy / extent;
    gl_FragColor = texel(pt) * innerCol;
}
)";

const char* fragmentMain(VectorGLProgram::Shading shading)
{
    switch (shading) {
    case VectorGLProgram::Shading::SolidFill: return kSolidFillFragmentShader;
    case VectorGLProgram::Shading::PatternFill: return kPatternFillFragmentShader;
    case VectorGLProgram::Shading::GradientFill: return kGradientFillFragmentShader;
    case VectorGLProgram::Shading::ImageQuads: return kImageQuadsFragmentShader;
    case VectorGLProgram::Shading::ImageQuadsAtFullAlpha: return kImageQuadsAtFullAlphaFragmentShader;
    default: return kPathsFragmentShader;
    }
}

bool compileShader(GLuint shader, const char* stage, bool edgeAntialias, const char* body, const char* functions = "", const char* main = "")
{
    const GLchar* strings[5] = { kHeader, edgeAntialias ? kEdgeAntialias : "", body, functions, main };
    cachedShaderSource(shader, 5, strings);
    cachedCompileShader(shader);
    GLint status = GL_FALSE;
    cachedGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    std::string log(512, '\0');
    GLsizei length = 0;
    cachedGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &length, log.data());
    log.resize(static_cast<size_t>(length));
    logMessage(kLogError, "Shader %s/%s error:\n%s\n", "shader", stage, log.c_str());
    return false;
}

} // namespace

std::unique_ptr<VectorGLProgram> VectorGLProgram::create(bool edgeAntialias, Shading shading)
{
    std::unique_ptr<VectorGLProgram> program(new VectorGLProgram());
    if (!program->build(edgeAntialias, shading))
        return nullptr;
    return program;
}

bool VectorGLProgram::build(bool edgeAntialias, Shading shading)
{
    m_program = cachedCreateProgram();
    m_vertexShader = cachedCreateShader(GL_VERTEX_SHADER);
    m_fragmentShader = cachedCreateShader(GL_FRAGMENT_SHADER);
    if (!compileShader(m_vertexShader, "vert", edgeAntialias, kVertexShader))
        return false;
    const bool gradients = shading == Shading::Paths || shading == Shading::PatternFill || shading == Shading::GradientFill;
    if (!compileShader(m_fragmentShader, "frag", edgeAntialias, kFragmentCommon, gradients ? kGradientFunctions : "", fragmentMain(shading)))
        return false;
    cachedAttachShader(m_program, m_vertexShader);
    cachedAttachShader(m_program, m_fragmentShader);
    cachedBindAttribLocation(m_program, 0, "vertex");
    cachedBindAttribLocation(m_program, 1, "tcoord");
    cachedLinkProgram(m_program);
    GLint status = GL_FALSE;
    cachedGetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // No cached wrapper exists for this query; it reads no state we set.
        std::string log(512, '\0');
        GLsizei length = 0;
        glGetProgramInfoLog(m_program, static_cast<GLsizei>(log.size()), &length, log.data());
        log.resize(static_cast<size_t>(length));
        logMessage(kLogError, "Program %s error:\n%s\n", "shader", log.c_str());
        return false;
    }
    m_viewSize = cachedGetUniformLocation(m_program, "viewSize");
    m_tex = cachedGetUniformLocation(m_program, "tex");
    m_flipY = cachedGetUniformLocation(m_program, "flipY");
    m_frag = cachedGetUniformLocation(m_program, "frag");
    return true;
}

VectorGLProgram::~VectorGLProgram()
{
    if (m_program)
        cachedDeleteProgram(m_program);
    if (m_vertexShader)
        cachedDeleteShader(m_vertexShader);
    if (m_fragmentShader)
        cachedDeleteShader(m_fragmentShader);
}

} // namespace ostrel
