# Sourced by scripts/check-booted-debian: what the rounds on the booted
# root take from this machine. The 1.0.0 package ($old_package), the
# window's driver, and the build's word-list settings (word-list.sh:
# $port, $path, $unit, the units and the server ./run installs).

# The 1.0.0 package that the new one upgrades: built from the commit before
# the changelog's 1.1.0 entry, as a plain Release build (its own scripts
# would install lighttpd here).
step="the 1.0.0 package"
introduced="$(git -c safe.directory="$project" -C "$project" log --reverse --format=%H -G '^domain-names .1\.1\.0.' \
  -- packaging/changelog debian/changelog | head -n 1)"
[ -n "$introduced" ] || fail "The changelog's history does not say where 1.1.0 began."
mkdir -p "$work/old"
git -c safe.directory="$project" -C "$project" archive "$introduced^" | tar -x -C "$work/old"
phase "the 1.0.0 package (from ${introduced:0:12}^)" sh -c "
  cmake -S '$work/old' -B '$work/old/build' -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache &&
  cmake --build '$work/old/build' -j$(nproc) && cd '$work/old/build' && cpack -G DEB"
old_package="$(ls "$work"/old/build/domain-names_1.0.0_*.deb)"

# The window's driver runs here, on the X server in the root's network;
# ./run's round takes the server from the same build.
step="building the window's driver"
if [ ! -x "$project/build/window-tool" ] || [ ! -x "$project/build/word-list-server" ]; then
  phase "the window's driver (window-tool)" sh -c "cd '$project' && scripts/build build >/dev/null"
fi
# The list's port and path, and the units' name.
# shellcheck source=/dev/null
. "$project/build/word-list.sh"
