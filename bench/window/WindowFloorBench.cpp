// The floor of a frame on the desktop: a 640x960 frame of full-surface quads
// (a background and a few overlapping translucent ones, textured, blended, as
// a scene of sprites draws), then shown as qevdesktop shows it: swapped to an
// SDL2 window with an ES 2 context on GLX where it has one (on EGL otherwise,
// or with SDL_VIDEO_X11_FORCE_EGL=1), or, with --headless, finished in a
// pbuffer on Mesa's surfaceless platform. Each frame's time is logged in the
// shape of qevdesktop's own count, so window_frame.py reads both alike:
//
//   bench/window/window_frame.py build
//
//   window_floor_bench [--headless] [--frames N] [--size WxH]
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/platform/EGLView.h"

namespace {

// Maps positions from -1 to 1 onto texture coordinates from 0 to 1, then slides them sideways by
// u_shift. Coordinates past 1 wrap, as repeating is the default for textures.
const char kVertex[] =
    "attribute vec2 a_position;\n"
    "varying vec2 v_uv;\n"
    "uniform float u_shift;\n"
    "void main() {\n"
    "    v_uv = a_position * 0.5 + 0.5 + vec2(u_shift, 0.0);\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";
// The factor 0.6 lowers the texture's alpha, so no layer is opaque and every one has to be blended
// with what lies below.
const char kFragment[] =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_uv) * vec4(1.0, 1.0, 1.0, 0.6); }\n";

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

int fail(const char* what) {
    std::fprintf(stderr, "window_floor_bench: %s (SDL: %s)\n", what, SDL_GetError());
    return 1;
}

// As qevdesktop makes its window: an ES 2 context, current.
SDL_Window* makeWindow(int width, int height, SDL_GLContext* context) {
    // SDL chooses the window's pixel format from these attributes when it creates the window, so
    // they have to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* made =
        SDL_CreateWindow("window_floor_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!made) return nullptr;
    *context = SDL_GL_CreateContext(made);
    if (*context && SDL_GL_MakeCurrent(made, *context) == 0) return made;
    // Leaves no window behind, so that the caller can restart the video subsystem and try again.
    SDL_DestroyWindow(made);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    long frames = 600;
    int width = 640, height = 960;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atol(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
                   std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {
        } else {
            // Also reached by an option without its value and by a size that doesn't parse. A size
            // that does needs no body above, since sscanf() has already stored both numbers.
            std::fprintf(stderr,
                         "usage: window_floor_bench [--headless] [--frames N] [--size WxH]\n");
            return 2;
        }
    }
    SDL_Window* window = nullptr;
    engine::EGLView* view = nullptr;
    if (headless) {
        view = engine::EGLView::create(static_cast<float>(width), static_cast<float>(height));
        if (!view) return fail("no pbuffer");
    } else {
        // As qevdesktop's window is made, and with no session bus started for it.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        // A plain hint gives way to an environment variable of the same name, so a user can still
        // force EGL; the fallback below uses override priority to win over both.
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("no video");
        SDL_GLContext context = nullptr;
        window = makeWindow(width, height, &context);
        if (!window) {
            // As qevdesktop: a server without GLX gets EGL.
            SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
            // Video is shut down and started again so that the driver comes up with the changed
            // hint.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
                window = makeWindow(width, height, &context);
        }
        if (!window) return fail("no window");
        // Swaps don't wait for the display's refresh, which would otherwise count as work; the
        // sleep at the end of the loop sets the pace.
        SDL_GL_SetSwapInterval(0);
        std::fprintf(stderr, "window_floor_bench: window %dx%d (%s)\n", width, height,
                     eglGetCurrentContext() != EGL_NO_CONTEXT ? "EGL" : "GLX");
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
    // A binding takes effect only at the next link, so it comes before glLinkProgram(); the vertex
    // array below uses location 0.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glUseProgram(program);
    const GLint shift = glGetUniformLocation(program, "u_shift");
    std::vector<unsigned char> pixels(256 * 256 * 4);
    // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3, and the bytes, alpha
    // included, vary over the texture.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The default minifying filter wants mipmaps; with the single level uploaded here the texture
    // would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Two triangles as a strip that covers the whole surface. No buffer object is bound, so GL
    // reads this array at each draw and it must outlive the loop.
    const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);

    std::vector<float> work;
    const auto interval = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        const auto begun = std::chrono::steady_clock::now();
        if (window) {
            SDL_Event event;
            // Events are taken off the queue and dropped, so only the frame count ends the loop.
            // The time this takes is part of the frame's work.
            while (SDL_PollEvent(&event)) {
            }
        }
        glClearColor(0.1f, 0.2f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int layer = 0; layer < 4; ++layer) {
            // The shift runs through a cycle of 60 frames with the layers a quarter apart: frame
            // 30, layer 1 gives 0.5 + 0.25 = 0.75.
            glUniform1f(shift, static_cast<float>(frame % 60) / 60.0f + 0.25f * layer);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        if (window) {
            SDL_GL_SwapWindow(window);
        } else {
            // With no swap, this waits until the drawing is done; without it the time would cover
            // little more than queueing the commands.
            glFinish();
        }
        // Taken before the sleep, so that idle time is not counted as work.
        const auto now = std::chrono::steady_clock::now();
        work.push_back(std::chrono::duration<float, std::milli>(now - begun).count());
        next += interval;
        if (next > now) {
            std::this_thread::sleep_until(next);
        } else {
            // A late frame moves the schedule to now; otherwise the following frames would run
            // without a pause to catch up.
            next = now;
        }
    }
    // Leaves out the first tenth, at most 30 frames: 600 frames lose 30 and 100 lose 10.
    const size_t skipped = std::min<size_t>(work.size() / 10, 30);
    work.erase(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(skipped));
    // Empty only when no frame ran, as a tenth is always less than the whole.
    if (work.empty()) return 0;
    std::sort(work.begin(), work.end());
    double sum = 0;
    for (const float ms : work) sum += ms;
    // Median and percentile are read by index from the sorted times: of 570 frames, entries 285
    // and 513.
    std::fprintf(stderr,
                 "frame work over %zu frames (the first %zu left out): median %.3f ms, 90th "
                 "percentile %.3f ms, mean %.3f ms\n",
                 work.size(), skipped, work[work.size() / 2], work[work.size() * 9 / 10],
                 sum / static_cast<double>(work.size()));
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
