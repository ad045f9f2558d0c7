#!/usr/bin/env bash
# Every message box the program shows, and every event loop it enters, goes through the ending
# (src/app/view/ending.cpp), which decides by the state of the end alone whether a text is shown in
# a box or kept for the standard error stream, and whether a loop may run. Checked on the compiled
# objects, where no spelling can hide a call: apart from ending's own, no object of the program
# may construct or call a message box, a dialog, a menu or a drag that runs its own loop, an event
# loop, or the application's loop, nor process events in a loop of its own.
#
#   box_check.sh OBJECT...   (an argument may hold several, separated by ";", as CMake lists them)
set -uo pipefail

objects=()
for argument in "$@"; do
  IFS=';' read -r -a listed <<<"$argument"
  objects+=("${listed[@]}")
done

# Demangled names: any member of the classes that show a box or run a loop of their own, and any
# exec() or processEvents() whatever its class.
loops='^(QMessageBox|QDialog|QErrorMessage|QWizard|QMenu|QDrag|QEventLoop|Q[A-Za-z]*Dialog)::'
loops+='|::exec\(|::processEvents\('

failures=0
checked=0
for object in "${objects[@]}"; do
  case $(basename "$object") in ending.cpp.o | ending.cpp.obj) continue ;; esac
  symbols=$(nm -u -C --format=just-symbols "$object") || { echo "FAIL: nm $object" >&2; exit 1; }
  checked=$((checked + 1))
  while IFS= read -r found; do
    [ -n "$found" ] || continue
    echo "FAIL: $(basename "$object") uses $found; boxes and loops go through the ending" >&2
    failures=$((failures + 1))
  done < <(grep -E "$loops" <<<"$symbols")
done
[ "$checked" -gt 0 ] || { echo "FAIL: no object was checked" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "checked $checked objects of the program: every box and loop is the ending's"
