// A test-only program that proves the leak checker still sees the program's
// own leaks in a process that opens a real window.
//
//   leak_probe          open a window with the render layer, draw and present
//                       a few frames, close everything, exit 0
//   leak_probe --leak   the same, and lose one block of its own on purpose
//   leak_probe --driver LIB
//                       the clean run, with LIB loaded before the window
//                       opens and unloaded after it closes; LIB loses a block
//                       of its own, as an OpenGL driver does
//
// Exit status 77: no display (the caller skips). tests/platform/leak_check.sh
// runs both forms and checks that only the second is reported.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "engine/render/ral.h"
#include "engine/render/vertex_list.h"
#include "platform/alert.h"
#include "platform/os4_window.h"
#include "platform/platform_services.h"
#include "tests/support/gl/gl_window_test.h"

namespace {

// Allocates a block and drops the only pointer to it. Not inlined and the
// pointer escapes into an empty asm statement, so the compiler keeps the
// allocation; the leak report names this function.
__attribute__((noinline)) void LeakOnPurpose() {
    int* block = new int[16];
    block[0] = 1;
    asm volatile("" : : "r"(block) : "memory");
}

// A few frames with everything a game frame uses: clears, blending, depth,
// client vertex arrays with colours.
void DrawFrames(OS4Window& window) {
    KX::VertexList<float, 2, float, 2, float, 4, float, 0> triangles;
    triangles.Allocate(6);
    for (int frame = 0; frame < 5; ++frame) {
        KX::RAL::Viewport(0, 0, window.inner_width, window.inner_height);
        KX::RAL::MatrixMode(KX::RAL::Matrix_Projection);
        KX::RAL::LoadIdentity();
        KX::RAL::Ortho(0, 1, 1, 0, -1, 1);
        KX::RAL::MatrixMode(KX::RAL::Matrix_ModelView);
        KX::RAL::LoadIdentity();
        KX::RAL::ClearColor4f(0.1f * frame, 0.2f, 0.3f, 1.0f);
        KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
        KX::RAL::EnableRenderFlag(KX::RAL::RenderFlag_Blend);
        triangles.vertex_count = 0;
        triangles.write_offset = 0;
        const float uv[2] = {0, 0};
        const float rgba[4] = {1.0f, 0.5f, 0.0f, 0.5f};
        const float corners[6][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f},
                                     {0.2f, 0.8f}, {0.8f, 0.8f}, {0.5f, 0.2f}};
        for (const auto& c : corners)
            triangles.Vertex_3vp2vt4vc(c, uv, rgba);
        triangles.Bind();
        KX::RAL::DrawArrays(KX::RAL::Mode_Triangles, 0, static_cast<int>(triangles.vertex_count));
        window.SwapRenderBuffers();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool leak = argc > 1 && std::strcmp(argv[1], "--leak") == 0;
    void* driver = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--driver") == 0) {
        driver = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        auto start = driver ? reinterpret_cast<void (*)()>(dlsym(driver, "kx_fake_driver_start"))
                            : nullptr;
        if (!start) {
            std::fprintf(stderr, "leak_probe: cannot load %s: %s\n", argv[2], driver ? "no start function" : dlerror());
            return 1;
        }
        start();
    }
    KX::SetUnattended(true);
    if (!KX::InitApp()) {
        KX::UnInitApp();
        std::fprintf(stderr, "leak_probe: no display\n");
        return 77;
    }
    int status = 0;
    {
        KXTest::RenderOnlyClient client;
        OS4Window window;
        window.SetClient(&client);
        if (window.Create("leak probe", 160, 120)) {
            DrawFrames(window);
        } else {
            std::fprintf(stderr, "leak_probe: no OpenGL context\n");
            status = 1;
        }
        window.Destroy();
    }
    if (driver)
        dlclose(driver);
    KX::UnInitApp();
    if (leak)
        LeakOnPurpose();
    return status;
}
