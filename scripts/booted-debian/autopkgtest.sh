# Sourced by scripts/check-booted-debian: the package's autopkgtest
# tests (debian/tests), run with the null back-end inside the booted root.

step="autopkgtest"
echo "== autopkgtest (debian/tests), inside the booted root"
inside autopkgtest --output-dir=/var/tmp/autopkgtest /debs/new.deb /src/domain-names/ -- null \
  >"$work/autopkgtest.log" 2>&1 ||
  { grep -v -e '^Get:' -e '^Ign:' "$work/autopkgtest.log" | tail -n 60 >&2; fail "autopkgtest failed."; }
# Each test's line of the summary, and under it all the test printed.
while IFS= read -r line; do
  echo "   $line"
  printed="$root/var/tmp/autopkgtest/${line%% *}-stdout"
  [ ! -s "$printed" ] || sed 's/^/     /' "$printed"
done <"$root/var/tmp/autopkgtest/summary"
no_new_failed_unit
purge_package
nothing_left
