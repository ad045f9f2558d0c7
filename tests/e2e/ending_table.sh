#!/usr/bin/env bash
# docs/hardening.md carries the table of endings that the matrix test walks; this fails when the
# two disagree. To bring the page in line, put the output of
#   build/tests/e2e/tolvane_ending_matrix table
# between its two markers.
#
#   ending_table.sh MATRIX_DRIVER HARDENING_MD
set -uo pipefail

driver=$1 page=$2
begin='<!-- ending matrix: begin -->' end='<!-- ending matrix: end -->'
grep -qxF "$begin" "$page" && grep -qxF "$end" "$page" || {
  echo "FAIL: $page has no ending matrix between '$begin' and '$end'" >&2
  exit 1
}
if ! diff -u <(sed -n "\\|^$begin\$|,\\|^$end\$|p" "$page" | sed '1d;$d') <("$driver" table) >&2; then
  echo "FAIL: the table of endings in $page is not the matrix's (- page, + matrix)" >&2
  exit 1
fi
echo "ok (the table of endings is the matrix's)"
