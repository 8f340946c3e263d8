#pragma once
// The GL the renderer speaks: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (WebGL 2) in the
// browser. The renderer uses only what the two share; the few differences are named here.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

namespace mv {

// The first line of every shader: the version, and in GLSL ES the default precisions that
// desktop GLSL does not need. The shader sources after it are the same for both.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslPreamble = "#version 300 es\n"
                                             "precision highp float;\n"
                                             "precision highp int;\n"
                                             "precision mediump sampler2D;\n";
#else
inline constexpr const char* kGlslPreamble = "#version 330 core\n";
#endif

// GLES has only the float form of glClearDepth.
inline void glClearDepthValue(float depth) {
#ifdef __EMSCRIPTEN__
    glClearDepthf(depth);
#else
    glClearDepth(depth);
#endif
}

// Waits until the GPU has done everything asked of it so far, for timing. WebGL's finish() only
// flushes in some browsers; reading a pixel back has to wait for the work before it.
inline void glWaitForGpu() {
#ifdef __EMSCRIPTEN__
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
#else
    glFinish();
#endif
}

} // namespace mv
