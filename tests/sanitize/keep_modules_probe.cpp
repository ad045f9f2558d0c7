// Loads a module, has it leak, unloads it, and ends: what a program does with a driver that a
// library loads for it. keep_modules_check.sh runs it with and without the module kept.

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* module = ::dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "keep_modules_probe: %s\n", ::dlerror());
        return 2;
    }
    auto leak = reinterpret_cast<void* (*)()>(::dlsym(module, "leakOnce"));
    if (!leak) return 2;
    leak();
    ::dlclose(module);
    return 0;
}
