// Preloaded (LD_PRELOAD) into a program whose leak report must name the modules it loads at run
// time: dlclose() does nothing, so that a module a library loads and unloads again (Mesa's driver
// and EGL vendor library, which Qt's Wayland plugin loads for its EGL client integration and lets
// go of with the application object) is still mapped when the leak check runs at exit. A leak in
// it is then reported under the module's name, which the suppressions name, and not as
// "<unknown module>", which no suppression can match. Built without the sanitizers: it only
// stands in for one function of the C library.

extern "C" int dlclose(void*) { return 0; }
