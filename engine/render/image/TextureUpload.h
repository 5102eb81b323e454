#pragma once

#include <GLES2/gl2.h>

namespace ostrel {

// glTexImage2D (border 0) into the texture bound to `target` in the current
// GL context; when no engine GL context is current, the runtime's screen
// context is made current first. A side above the context's maximum texture
// size logs "The size of textrue(%d,%d) exceeds the limitted size(%d) of this
// device." at WARNING; the upload is still tried. The pixels are packed rows:
// they are read with unpack alignment 1 whenever a row is not a multiple of
// the current alignment; the previous alignment is put back afterwards.
// Main thread.
void uploadTexture(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
    GLenum type, const void* pixels);

} // namespace ostrel
