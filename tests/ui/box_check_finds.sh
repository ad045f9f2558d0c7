#!/usr/bin/env bash
# The box check fails on an object that opens boxes and enters loops in every way it knows, and
# names each of them.
#
#   box_check_finds.sh BOX_CHECK PROBE_OBJECT PROBE_SOURCE_FOLDER
set -uo pipefail
check=$1 probe=$2 probe_sources=$3

said=$("$check" "$probe" "$probe_sources" 2>&1)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: the check ended with status $status on the probe:"; echo "$said"; exit 1; }
failures=0
# In the object, by name; the dialog's exec(), a virtual call, in the source only.
for found in 'uses QMessageBox::warning' 'uses QMessageBox::QMessageBox' 'uses QEventLoop::exec' \
  'uses QCoreApplication::processEvents' 'uses QApplication::exec' 'uses QMenu::exec' \
  'uses QFileDialog::getOpenFileName' 'uses QInputDialog::getText' 'dialog.exec()'; do
  if ! grep -qF "$found" <<<"$said"; then
    echo "FAIL: the check let $found through"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || { echo "$said"; exit 1; }
echo "the check names every box and loop of the probe"
