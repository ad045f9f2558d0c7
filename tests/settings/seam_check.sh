#!/usr/bin/env bash
# The settings code reaches the system only through FileLayer, so that a test that injects a layer
# reaches every call. Checked on the compiled objects, where no spelling can hide a call: apart from
# file_layer's own, an object may use no C function beyond the language's runtime, the string and
# memory functions, errno and the sanitizers' hooks, and none of the C++ library's ways to the file
# system or the random device.
#
#   seam_check.sh OBJECT...   (an argument may hold several, separated by ";", as CMake lists them)
set -uo pipefail

objects=()
for argument in "$@"; do
  IFS=';' read -r -a listed <<<"$argument"
  objects+=("${listed[@]}")
done

# The sanitizers' own symbols, and the bounds of the sections they register (clang 19 and later
# reference those of the instrumented globals).
runtime='^(_Unwind_|__cxa_|__gxx_|__asan|__ubsan|__sanitizer|__sancov|__lsan)'
runtime+='|^__(start|stop)_(__sancov[a-z_]*|asan_globals)$'
runtime+='|^(__stack_chk_fail|__errno_location|__dso_handle|__libc_single_threaded)$'
runtime+='|^(__tls_get_addr|_GLOBAL_OFFSET_TABLE_|__assert_fail)$'
runtime+='|^(mem(chr|cmp|cpy|move|set)|str(chr|cmp|len|ncmp|nlen)|__[a-z_]+_chk)$'
# std::filesystem, file streams and std::random_device, as their mangled names begin.
library='^_ZN[KS]*t10filesystem|basic_(i|o)?fstream|basic_filebuf|random_device'

failures=0
checked=0
for object in "${objects[@]}"; do
  case $(basename "$object") in file_layer.*) continue ;; esac
  symbols=$(nm -u --format=just-symbols "$object") || { echo "FAIL: nm $object" >&2; exit 1; }
  checked=$((checked + 1))
  calls=$(grep -v '^_Z' <<<"$symbols" | grep -Ev "$runtime")
  streams=$(grep -E "$library" <<<"$symbols")
  for found in $calls $streams; do
    echo "FAIL: $(basename "$object") calls $found directly, not through FileLayer" >&2
    failures=$((failures + 1))
  done
done
[ "$checked" -gt 0 ] || { echo "FAIL: no object was checked" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "checked $checked objects of the settings code"
