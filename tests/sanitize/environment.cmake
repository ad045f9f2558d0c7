# Read by ctest before it runs any test of a sanitizer build (TOLVANE_SANITIZE), so that every
# test, however started, runs with the same options: stop at the first fault of any kind, with a
# stack, and report leaks except those of the system libraries listed in lsan.supp. Options a user
# sets in the environment are kept and take precedence.
set(ENV{ASAN_OPTIONS}
    "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:$ENV{ASAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")
set(ENV{LSAN_OPTIONS}
    "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0:$ENV{LSAN_OPTIONS}")
