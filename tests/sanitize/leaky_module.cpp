// A module that leaks one allocation of 128 bytes when asked, as a graphics driver may: loaded,
// called and unloaded by keep_modules_probe.cpp.

#include <cstdlib>

extern "C" void* leakOnce() {
    static void* volatile kept = nullptr;
    void* block = std::malloc(128);
    kept = block;
    // Forgotten here; the module that remembered it is about to go.
    kept = nullptr;
    return nullptr;
}
