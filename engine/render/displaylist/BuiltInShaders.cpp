/*
 * Holds the GLSL sources of the display-list programs and hands them out by index. The fragment
 * stages share one vertex stage, so a varying they read must keep the name and type it has there.
 * The two colour-transform stages divide the texel by its alpha before the matrix and multiply by
 * an alpha afterwards, because the matrix has to work on plain colour values. The order of
 * kShaders alone decides which index gets which stage.
 */
#include "engine/render/displaylist/BuiltInShaders.h"

namespace ostrel {

// The division and the offset put the design origin at the top left of clip space, so
// projectionVector needs a negative y. With (400, -300), the point (0, 0) goes to (-1, 1) and
// (800, 600) goes to (1, -1).
const char* const kBuiltInVertexShader = R"GLSL(
attribute vec2 aVertexPosition;
attribute vec2 aTextureCoord;
attribute vec4 aColor;
uniform vec2 projectionVector;
varying vec2 vTextureCoord;
varying vec4 vColor;
void main() {
    gl_Position = vec4((aVertexPosition / projectionVector) + vec2(-1.0, 1.0), 0.0, 1.0);
    vTextureCoord = aTextureCoord;
    vColor = aColor;
}
)GLSL";

namespace {

// The product covers all four channels, so a vertex colour that fades a premultiplied texel must
// have its rgb scaled by its alpha too.
constexpr const char* kTexture = R"GLSL(
precision lowp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
void main() {
    gl_FragColor = texture2D(uSampler, vTextureCoord) * vColor;
}
)GLSL";

// The texel is un-premultiplied, moved by the matrix and the offset, then
// premultiplied again.
constexpr const char* kColorTransform = R"GLSL(
precision mediump float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform mat4 matrix;
uniform vec4 colorAdd;
void main() {
    vec4 texel = texture2D(uSampler, vTextureCoord);
    if (texel.a > 0.0)
        texel.rgb /= texel.a;
    vec4 c = clamp(texel * matrix + colorAdd, 0.0, 1.0);
    gl_FragColor = vColor * vec4(c.rgb * c.a, c.a);
}
)GLSL";

// Averages eleven equally weighted samples along the line given by `blur`, which is in texels. A
// blur of (10, 0) gives steps of 2 texels and samples from -10 to +10, so a vector with one zero
// component blurs along one axis only.
constexpr const char* kBlur = R"GLSL(
precision mediump float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform vec2 blur;
uniform vec2 uTextureSize;
void main() {
    vec2 step = (blur / uTextureSize) / 5.0;
    vec4 sum = vec4(0.0);
    for (int i = -5; i <= 5; ++i)
        sum += texture2D(uSampler, vTextureCoord + float(i) * step);
    gl_FragColor = sum / 11.0;
}
)GLSL";

// Samples alpha on rings around the fragment, seven steps outwards per angle, with weights falling
// from 6 at the first step to 0 at the last. totalAlpha and maxTotalAlpha grow in the same loop,
// so their quotient stays between 0 and 1 however many angles the float loop takes. The start
// angle differs per fragment, which turns banding into fine noise. `inner` 0 gives the outer glow
// and 1 the inner one; the 0.0001 floors keep the later divisions away from zero.
constexpr const char* kGlow = R"GLSL(
precision highp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform float dist;
uniform float angle;
uniform vec4 color;
uniform float alpha;
uniform float blurX;
uniform float blurY;
uniform float strength;
uniform float inner;
uniform float knockout;
uniform float hideObject;
uniform vec2 uTextureSize;
const float PI = 3.14159265358979;
float random(vec3 scale, float seed) {
    return fract(sin(dot(gl_FragCoord.xyz + seed, scale)) * 43758.5453 + seed);
}
void main() {
    vec2 px = vec2(1.0 / uTextureSize.x, 1.0 / uTextureSize.y);
    const float linearSamplingTimes = 7.0;
    const float circleSamplingTimes = 12.0;
    vec4 ownColor = texture2D(uSampler, vTextureCoord);
    vec4 curColor;
    float totalAlpha = 0.0;
    float maxTotalAlpha = 0.0;
    float offsetX = dist * cos(angle) * px.x;
    float offsetY = dist * sin(angle) * px.y;
    float cosAngle;
    float sinAngle;
    float start = random(vec3(12.9898, 78.233, 151.7182), 0.0) * 2.0 * PI / circleSamplingTimes;
    for (float a = 0.0; a <= PI * 2.0; a += PI * 2.0 / circleSamplingTimes) {
        cosAngle = cos(a + start);
        sinAngle = sin(a + start);
        for (float i = 1.0; i <= linearSamplingTimes; i++) {
            curColor = texture2D(uSampler, vec2(vTextureCoord.x + i * blurX * px.x / linearSamplingTimes * cosAngle - offsetX,
                vTextureCoord.y + i * blurY * px.y / linearSamplingTimes * sinAngle + offsetY));
            totalAlpha += (linearSamplingTimes - i) * curColor.a;
            maxTotalAlpha += (linearSamplingTimes - i);
        }
    }
    ownColor.a = max(ownColor.a, 0.0001);
    ownColor.rgb = ownColor.rgb / ownColor.a;
    float outerGlowAlpha = (totalAlpha / maxTotalAlpha) * strength * alpha * (1.0 - inner) * max(min(hideObject, knockout), 1.0 - ownColor.a);
    float innerGlowAlpha = ((maxTotalAlpha - totalAlpha) / maxTotalAlpha) * strength * alpha * inner * ownColor.a;
    ownColor.a = max(ownColor.a * knockout * (1.0 - hideObject), 0.0001);
    vec3 mix1 = mix(ownColor.rgb, color.rgb, innerGlowAlpha / (innerGlowAlpha + ownColor.a));
    vec3 mix2 = mix(mix1, color.rgb, outerGlowAlpha / (innerGlowAlpha + ownColor.a + outerGlowAlpha));
    float resultAlpha = min(ownColor.a + outerGlowAlpha + innerGlowAlpha, 1.0);
    gl_FragColor = vec4(mix2 * resultAlpha, resultAlpha);
}
)GLSL";

// Takes alpha from the red channel of a second texture and multiplies the colour by it. The limit
// lies just below 1/255 (about 0.00392), so only a stored 0 is discarded and a stored 1 still
// draws. A discarded fragment writes nothing, not even to the stencil buffer.
constexpr const char* kAlphaMask = R"GLSL(
precision lowp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform sampler2D uSamplerAlphaMask;
void main() {
    float a = texture2D(uSamplerAlphaMask, vTextureCoord).r;
    if (a < 0.0039)
        discard;
    vec4 texel = texture2D(uSampler, vTextureCoord);
    gl_FragColor = vec4(texel.rgb * a, a) * vColor;
}
)GLSL";

// `texel * matrix` treats the texel as a row vector, so each column of `matrix` holds the weights
// of one output channel, and a transposed upload would mix the channels wrongly. The clamp comes
// before the product with `a`, so no colour channel can exceed the alpha it is stored with.
constexpr const char* kColorTransformAlphaMask = R"GLSL(
precision mediump float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform sampler2D uSamplerAlphaMask;
uniform mat4 matrix;
uniform vec4 colorAdd;
void main() {
    float a = texture2D(uSamplerAlphaMask, vTextureCoord).r;
    if (a < 0.0039)
        discard;
    vec4 texel = texture2D(uSampler, vTextureCoord);
    if (texel.a > 0.0)
        texel.rgb /= texel.a;
    vec4 c = clamp(texel * matrix + colorAdd, 0.0, 1.0);
    gl_FragColor = vec4(c.rgb * a, a) * vColor;
}
)GLSL";

// The texture program where every vertex colour is opaque white: the
// product with it would give the texel unchanged, so it is left out, and a
// software rasteriser saves the colour's interpolation and the product.
constexpr const char* kUntintedTexture = R"GLSL(
precision lowp float;
varying vec2 vTextureCoord;
uniform sampler2D uSampler;
void main() {
    gl_FragColor = texture2D(uSampler, vTextureCoord);
}
)GLSL";

// Samples no texture: the interpolated vertex colour is the result, so tint and alpha must already
// be in the vertices.
constexpr const char* kPrimitive = R"GLSL(
precision lowp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
void main() {
    gl_FragColor = vColor;
}
)GLSL";

// The position in this table is the program index, so index 2 is the blur and 7 the untinted
// texture. A new entry belongs at the end, since one put in between would shift the indices after
// it.
const BuiltInShader kShaders[] = {
    { "texture", kTexture },
    { "colorTransform", kColorTransform },
    { "blur", kBlur },
    { "glow", kGlow },
    { "etc_alpha", kAlphaMask },
    { "colorTransform_etc_alpha", kColorTransformAlphaMask },
    { "primitive", kPrimitive },
    { "texture_untinted", kUntintedTexture },
};

} // namespace

const BuiltInShader& builtInShader(int32_t index)
{
    // The index is used as it comes, so the caller must keep it within 0 to 7. The reference
    // points into a constant table and stays valid.
    return kShaders[index];
}

} // namespace ostrel
