#!/usr/bin/env bash
# Every message box the program shows, and every event loop it enters, goes through the ending
# (src/app/session/ending.cpp), which decides by the state of the end alone whether a text is shown
# in a box or kept for the standard error stream, and whether a loop may run. Checked on the
# compiled objects, where no spelling can hide a call: apart from ending's own, no object of the
# program may construct or call a message box, a dialog, a menu or a drag that runs its own loop, an
# event loop, or the application's loop, nor process events in a loop of its own. A call through a
# virtual function leaves no name in an object (a dialog's exec() on a reference, say), so the
# sources are read too, for every call of exec() and processEvents().
#
#   box_check.sh OBJECT_OR_SOURCE_FOLDER...
#       an argument may hold several objects, separated by ";", as CMake lists them; of a folder,
#       every .cpp and .h file is read
set -uo pipefail

objects=() folders=()
for argument in "$@"; do
  IFS=';' read -r -a listed <<<"$argument"
  for item in "${listed[@]}"; do
    if [ -d "$item" ]; then folders+=("$item"); else objects+=("$item"); fi
  done
done

# Demangled names: any member of the classes that show a box or run a loop of their own, and any
# exec() or processEvents() whatever its class.
loops='^(QMessageBox|QDialog|QErrorMessage|QWizard|QMenu|QDrag|QEventLoop|Q[A-Za-z]*Dialog)::'
loops+='|::exec\(|::processEvents\('

failures=0
checked=0
for object in "${objects[@]}"; do
  case $(basename "$object") in
    ending.cpp.o | ending.cpp.obj) continue ;;
    # A precompiled header, which clang's builds list among a target's objects: declarations only.
    *.pch | *.gch) continue ;;
  esac
  symbols=$(nm -u -C --format=just-symbols "$object") || { echo "FAIL: nm $object" >&2; exit 1; }
  checked=$((checked + 1))
  while IFS= read -r found; do
    [ -n "$found" ] || continue
    echo "FAIL: $(basename "$object") uses $found; boxes and loops go through the ending" >&2
    failures=$((failures + 1))
  done < <(grep -E "$loops" <<<"$symbols")
done

# Calls in the sources, comments aside.
read_sources=0
for folder in "${folders[@]}"; do
  while IFS= read -r -d '' source; do
    case $(basename "$source") in ending.cpp | ending.h) continue ;; esac
    read_sources=$((read_sources + 1))
    while IFS=: read -r line text; do
      [ -n "$line" ] || continue
      echo "FAIL: $(basename "$source"):$line calls ${text#"${text%%[![:space:]]*}"}; boxes and loops go through the ending" >&2
      failures=$((failures + 1))
    done < <(grep -nE '\b(exec|processEvents)[[:space:]]*\(' "$source" |
      grep -vE '^[0-9]+:[[:space:]]*//')
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

[ "$checked" -gt 0 ] || { echo "FAIL: no object was checked" >&2; exit 1; }
[ "${#folders[@]}" -eq 0 ] || [ "$read_sources" -gt 0 ] || { echo "FAIL: no source was read" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "checked $checked objects and $read_sources sources of the program: every box and loop is the ending's"
