# Sourced by scripts/check-booted-debian, in the build's root that
# build.sh left: the package built once more, varied, to the same bytes.
# Removes that root; sets $new_package.

# Reproducibility, as Debian's CI checks it: reprotest builds the source
# once more, varying all that it can, and compares both packages byte for
# byte with the build above. A second user to build as, and FUSE for the file ordering
# (disorderfs), are the root's own: a device node of its own, not this
# machine's /dev.
step="reprotest"
reprotest_variations="+all,user_group.available+=rebuilder:rebuilder,domain_host.use_sudo=1"
if [ -c /dev/fuse ]; then
  mknod -m 666 "$root/dev/fuse" c 10 229
else
  reprotest_variations+=",-fileordering"
  echo "   This kernel has no FUSE (/dev/fuse), so reprotest leaves the file ordering alone."
fi
mkdir -p "$root/src/reprotest/control/source-root"
cp "$root"/src/*.deb "$root/src/reprotest/control/"
copy_project "$project" "$root/src/reprotest/domain-names"
# What reprotest recommends, named, for the variations it drives
# (locales-all makes the locale's variation a real one), and none of what
# those recommend in turn.
phase "reprotest, with what it recommends, and a user for it to build as" in_root sh -ec "
  apt-get install -y -qq --no-install-recommends reprotest disorderfs faketime locales-all sudo diffoscope-minimal
  useradd --create-home --user-group rebuilder
  if getent group fuse >/dev/null; then usermod -a -G fuse rebuilder; fi"
echo "== reprotest: a build varied as $reprotest_variations"
start=$SECONDS
reprotest_status=0
# One job more than the build above ran, so that the parallelism differs
# even where reprotest has no fewer CPUs to give (it gives a random subset).
in_root env DEB_BUILD_OPTIONS="nocheck parallel=$(($(nproc) + 1))" reprotest --verbose --vary="$reprotest_variations" \
  --control-build /src/reprotest/control --store-dir /src/reprotest/out /src/reprotest/domain-names -- null \
  >"$work/reprotest.log" 2>&1 || reprotest_status=$?
# What it varied, and how it ended.
grep -E '^INFO:reprotest:build "experiment|^INFO:reprotest\.build:[A-Z_ ]+ variation' "$work/reprotest.log" |
  sed 's/^INFO:[^:]*:/   /' || true
if [ "$reprotest_status" -ne 0 ] || ! grep -q '^Reproduction successful' "$work/reprotest.log"; then
  tail -n 80 "$work/reprotest.log" >&2
  for difference in "$root"/src/reprotest/out/*.diff*; do
    [ -e "$difference" ] && cp "$difference" "$debs/" && echo "What differs: $debs/$(basename "$difference")" >&2
  done
  stage_ended "reprotest" $((SECONDS - start)) 1
  fail "The package did not build reproducibly."
fi
sed -n '/^No differences in/,$p' "$work/reprotest.log" | sed 's/^/   /'
stage_ended "reprotest" $((SECONDS - start)) 0
remove_root
root="$boot_root"
new_package="$(ls "$debs"/domain-names_*.deb)"
[ -n "$(ls "$debs"/domain-names-dbgsym_*.deb)" ] || fail "There is no -dbgsym package."
