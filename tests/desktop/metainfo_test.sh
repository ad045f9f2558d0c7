#!/usr/bin/env bash
# Validates the AppStream metadata strictly, with the appstreamcli of the machine's release: before
# 1.0 on Debian 12, from 1.0 on Debian 13. The file names its developer both ways, as each version
# reads it (<developer_name> before 1.0, <developer> since), so that the software centres of both
# releases show it; of that, and of nothing else, each version may remark what it must: that it
# does not know the newer tag, or that the older one is deprecated. Any other remark but a pedantic
# one fails, as --strict has it.
#
#   metainfo_test.sh METAINFO
set -uo pipefail

file=$1
version=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
case $version in
  '') echo "FAIL: appstreamcli says no version" >&2; exit 1 ;;
  0.*) expected=unknown-tag ;;
  *) expected=developer-name-tag-deprecated ;;
esac
out=$(appstreamcli validate --no-net --strict --pedantic --override="$expected=pedantic" "$file")
status=$?
printf 'AppStream %s\n%s\n' "$version" "$out"
[ "$status" -eq 0 ] || { echo "FAIL: appstreamcli validate --strict fails" >&2; exit 1; }
# The override lowers every remark of its kind: of those, only the developer's may pass.
others=$(grep -E "^P: [^ ]+ $expected( |\$)" <<<"$out" | grep -vE " $expected( developer)?\$")
if [ -n "$others" ]; then
  printf 'FAIL: remarks that only the developer tags may have:\n%s\n' "$others" >&2
  exit 1
fi
