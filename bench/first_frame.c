/* The least a first frame can cost here: an SDL2 window with an OpenGL 3.3 core context, one
 * program compiled and linked, one triangle drawn and the buffers swapped. Prints the time from
 * main to the swap's return, measured as the game measures its first_frame_ms, so that
 * bench/first-frame can set the game's first frame against it. */

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <GL/glcorearb.h>
#include <stdio.h>
#include <time.h>

/* Seconds and nanoseconds are subtracted separately, so the nanosecond part may be negative and
   still sum correctly: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms. */
static double msSince(const struct timespec* from) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - from->tv_sec) * 1e3 + (double)(now.tv_nsec - from->tv_nsec) / 1e6;
}

/* The corners sit in the shader, already in clip space and picked by gl_VertexID, so no vertex
   buffer or attribute setup is needed. */
static const char* const vertexSource = "#version 330 core\n"
                                        "const vec2 corners[3] = vec2[3](vec2(-0.8, -0.8),\n"
                                        "    vec2(0.8, -0.8), vec2(0.0, 0.8));\n"
                                        "void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }\n";
static const char* const fragmentSource = "#version 330 core\n"
                                          "out vec4 color;\n"
                                          "void main() { color = vec4(1.0, 0.6, 0.1, 1.0); }\n";

/* Needs a current GL context. Returns 0 on failure, after printing the log cut to the buffer's
   size; 0 is never a valid shader name. */
static GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, NULL, log);
        fprintf(stderr, "first_frame: shader: %s\n", log);
        return 0;
    }
    return shader;
}

int main(void) {
    struct timespec started;
    /* Read before SDL_Init so that video start-up counts in the figure. */
    clock_gettime(CLOCK_MONOTONIC, &started);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "first_frame: %s\n", SDL_GetError());
        return 1;
    }
    /* SDL applies these attributes when it creates the window and context, so they must be set
       first. */
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 1280, 720, SDL_WINDOW_OPENGL);
    /* A failed window leaves the context null too, so one check covers both. */
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "first_frame: %s\n", SDL_GetError());
        return 1;
    }
    /* Asks for swaps that don't wait for the display's refresh, which would add to the time. */
    SDL_GL_SetSwapInterval(0);
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    /* Checked after both compiles, so each broken shader prints its log. */
    if (!vs || !fs) return 1;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    /* A core profile refuses to draw without a bound vertex array, even an empty one. */
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glViewport(0, 0, 1280, 720);
    glClearColor(0.07f, 0.045f, 0.035f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    printf("first_frame_ms %.1f\n", msSince(&started));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
