# Sourced by scripts/check-booted-debian: the fresh root, and in a copy of
# it the package built as Debian's build daemons build it, then checked as
# ./package checks its own. Leaves the packages in $debs and the build's
# root for reprotest.

step="debootstrap"
mkdir -p "$boot_root"
phase "debootstrap $suite (minbase)" debootstrap --variant=minbase "$suite" "$boot_root"
# Stays as it is until piuparts has copied it.
cp -a "$boot_root" "$build_root"

step="the build (apt-get build-dep, dpkg-buildpackage)"
root="$build_root"
prepare_root
install_no_recommends
copy_project "$project" "$root/src/domain-names"
phase "apt-get build-dep ./" in_root sh -ec "
  apt-get update -qq
  cd /src/domain-names
  apt-get build-dep -y -qq ./"
# The source package first: making it cleans the tree, which the checks of
# the binary build's objects need as that build left it. The binary
# build's log is written as ./package writes its own, for blhc.
version="$(dpkg-parsechangelog -l "$project/debian/changelog" -S Version)"
build_log="/src/domain-names_${version}_$(dpkg --print-architecture).build"
phase "dpkg-buildpackage -us -uc, the source package, then the binary ones (nocheck)" in_root sh -ec "
  cd /src/domain-names
  dpkg-buildpackage -us -uc -S >/dev/null
  export DEB_BUILD_OPTIONS='nocheck parallel=$(nproc)'
  { echo DEB_BUILD_OPTIONS=\$DEB_BUILD_OPTIONS; dpkg-buildpackage -us -uc -b; } >$build_log 2>&1 ||
    { tail -n 100 $build_log; exit 1; }"
step="the package's checks"
phase "the package checked (scripts/check-package)" "$project/scripts/check-package" "$root/src" "$root/src/domain-names"
cp "$root"/src/*.deb "$root"/src/*_"$(dpkg --print-architecture)".changes "$root"/src/*.buildinfo "$debs/"
