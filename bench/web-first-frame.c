/* The least a first frame can cost in a browser here: SDL2 on its emscripten video driver, a
 * WebGL 2 (GLES 3.0) context, one program compiled and linked, one triangle drawn in a frame of
 * emscripten_set_main_loop. Built with the game's own SDL2 (the wasm libraries' cache) and the
 * same threads as the game's page. At the end of its first drawn frame it hands the page the
 * time since the navigation began (performance.now()), as the game's page does at the end of its
 * first frame, so that bench/web-first-frame can set the two against each other. */

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <emscripten/emscripten.h>
#include <stdio.h>

static const char* const vertexSource = "#version 300 es\n"
                                        "const vec2 corners[3] = vec2[3](vec2(-0.8, -0.8),\n"
                                        "    vec2(0.8, -0.8), vec2(0.0, 0.8));\n"
                                        "void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }\n";
static const char* const fragmentSource = "#version 300 es\n"
                                          "precision mediump float;\n"
                                          "out vec4 color;\n"
                                          "void main() { color = vec4(1.0, 0.6, 0.1, 1.0); }\n";

static SDL_Window* window;
static GLuint program;
static int frames;

static GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, NULL, log);
        fprintf(stderr, "web-first-frame: shader: %s\n", log);
        return 0;
    }
    return shader;
}

static void frame(void) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.07f, 0.045f, 0.035f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    if (++frames == 1) {
        EM_ASM({
            window.firstFrameAt = performance.now();
            console.log("first frame at " + window.firstFrameAt.toFixed(1) + " ms");
        });
    }
}

int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "web-first-frame: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                              720, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "web-first-frame: %s\n", SDL_GetError());
        return 1;
    }
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) return 1;
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
