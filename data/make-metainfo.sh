#!/bin/sh
# Writes the AppStream metadata: the template with one release element for
# each entry of the Debian changelog, newest first, as the changelog lists
# them.
#   make-metainfo.sh TEMPLATE CHANGELOG OUTPUT
set -eu
template=$1 changelog=$2 out=$3
releases=$(
  # Each entry opens with "package (version) ..." and closes with
  # " -- name <address>  date"; the date is RFC 5322's.
  sed -n -e 's/^[a-z0-9][a-z0-9.+-]* (\([^)]*\)).*/version \1/p' \
         -e 's/^ -- .*>  \(.*\)$/date \1/p' "$changelog" |
    while read -r kind rest; do
      case $kind in
        version)
          # Without epoch and Debian revision: the program's own version.
          version=${rest#*:}
          version=${version%-*}
          ;;
        date)
          day=$(LC_ALL=C date -u -d "$rest" +%Y-%m-%d)
          printf '    <release version="%s" date="%s"/>\n' "$version" "$day"
          ;;
      esac
    done
)
[ -n "$releases" ] || { echo "make-metainfo.sh: no entry in $changelog" >&2; exit 1; }
awk -v releases="$releases" '$0 == "%RELEASES%" { print releases; next } { print }' \
  "$template" >"$out.new"
mv "$out.new" "$out"
