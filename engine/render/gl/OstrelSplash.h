#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace ostrel {

class GLContext;

// The start-up logo drawn over the screen after each present. The integer
// runtime option "ostrel.logo" decides: bit 0 shows it when the game starts
// (fading in over the first second, fully visible until 2 s, then fading
// out once the game runs); bit 1 keeps its GL objects after it ended and
// shows it again, smaller in the lower-left corner, after every pause and
// resume. The logo image is the bundle's "OstrelLogo.png".
//
// Thread: main thread only, inside the frame tick with the screen context
// current. Owned by the runtime context.
class OstrelSplash {
public:
    // Reads "ostrel.logo" (default 0).
    OstrelSplash();
    ~OstrelSplash();
    OstrelSplash(const OstrelSplash&) = delete;
    OstrelSplash& operator=(const OstrelSplash&) = delete;

    // Once per frame after the render pass; `dt` is the frame time in
    // seconds. Leaves the screen context's GL state as its cache records it.
    void draw(GLContext& screen, float dt);
    // Whether the next draw draws: the logo is set to show and has not
    // faded out (or not yet begun after a resume).
    bool showing() const { return m_options != 0 && m_elapsed >= 0 && !(m_fading && m_alpha <= 0); }
    // The game reached "running": the logo fades out from full alpha.
    void startFadeOut();
    void onPause();
    void onResume();

    // Deletes the texture, program, shaders and vertex buffer that exist.
    void releaseGLObjects();

    int32_t options() const { return m_options; }
    bool fading() const { return m_fading; }
    bool fullScreen() const { return m_fullScreen; }
    float alpha() const { return m_alpha; }
    float elapsed() const { return m_elapsed; }
    bool hasGLObjects() const { return m_texture != 0 || m_program != 0 || m_vertexBuffer != 0; }
    // The logo rectangle in normalised device coordinates.
    float quadX() const { return m_quadX; }
    float quadY() const { return m_quadY; }
    float quadWidth() const { return m_quadWidth; }
    float quadHeight() const { return m_quadHeight; }
    // The alpha the logo is drawn with at the current elapsed time.
    float drawAlpha() const;

    static GLuint createShader(GLenum type, const char* source);

private:
    void createGLObjects();
    bool createProgram();
    void uploadLogo();
    void drawQuad();

    int32_t m_options = 0;
    bool m_fading = false;
    bool m_fullScreen = true;
    bool m_reshowPending = false;
    float m_alpha = 0;
    float m_elapsed = -1;
    GLuint m_texture = 0;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    GLuint m_program = 0;
    GLuint m_vertexShader = 0;
    GLuint m_fragmentShader = 0;
    GLuint m_vertexBuffer = 0;
    GLint m_positionLocation = -1;
    GLint m_coordLocation = -1;
    GLint m_alphaLocation = -1;
    float m_quadWidth = 0;
    float m_quadHeight = 0;
    float m_quadX = 0;
    float m_quadY = 0;
};

} // namespace ostrel
