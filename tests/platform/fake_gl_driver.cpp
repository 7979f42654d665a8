// A stand-in for an OpenGL driver that keeps blocks it never frees, as Mesa's
// drivers do. leak_probe loads it before its window opens and unloads it
// after the window closes, as the real driver is unloaded with the display.
#include <cstdlib>


// Allocates a block the way a driver keeps a cache: grown with realloc, the
// only pointer then dropped.
extern "C" __attribute__((visibility("default"))) void kx_fake_driver_start() {
    void* block = std::realloc(nullptr, 128);
    asm volatile("" : : "r"(block) : "memory");
}
