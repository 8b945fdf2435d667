# Shell functions for a throwaway Debian root inside the project, which the
# checks debootstrap, use as root and a normal user, and remove. Source it
# after setting $root (its real path) and $user; scripts/common.sh first.
# A script that must undo more before the root goes (binfmt_misc entries)
# defines before_removing_root.

# Everything mounted at or below the root, the deepest first.
mounts_under_root() {
  local target
  while read -r _ _ _ _ target _; do
    target="$(printf '%b' "$target")"
    case "$target" in "$root" | "$root"/*) echo "$target" ;; esac
  done </proc/self/mountinfo | sort -r
}

# Processes left running inside the root (a daemon a package started, an Xvfb
# a killed test left behind) would keep its mounts busy.
stop_root_processes() {
  local signal pid dir found
  for signal in TERM KILL; do
    found=""
    for dir in /proc/[0-9]*; do
      pid="${dir#/proc/}"
      [ "$pid" != "$$" ] || continue
      if [ "$(readlink "$dir/root" 2>/dev/null)" = "$root" ]; then
        kill -s "$signal" "$pid" 2>/dev/null && found=1
      fi
    done
    [ -n "$found" ] || return 0
    sleep 2
  done
}

# Unmounts what is mounted in the root and removes it, never crossing into
# another file system.
remove_root() {
  local target
  [ -e "$root" ] || return 0
  if declare -F before_removing_root >/dev/null; then before_removing_root; fi
  stop_root_processes
  for target in $(mounts_under_root); do
    umount "$target" 2>/dev/null || umount -l "$target"
  done
  if [ -n "$(mounts_under_root)" ]; then
    echo "Still mounted under $root, so it stays:" >&2
    mounts_under_root >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

# Debootstraps the root with these arguments (the last is the root);
# a download that fails, as a busy mirror's does at times, makes it start
# again from an empty root, up to three times in all.
debootstrap_root() {  # DEBOOTSTRAP-ARGUMENT...
  local attempt
  for attempt in 1 2 3; do
    debootstrap "$@" && return 0
    [ "$attempt" -lt 3 ] || return 1
    echo "debootstrap failed (try $attempt of 3); starting again"
    remove_root && mkdir -p "$root" || return 1
    sleep 10
  done
}

# Sets up a new root for use: apt takes Release files a little past their
# Valid-Until, dpkg neither syncs nor has man-db index, packages start no
# services (they would run outside the check, on this machine's network,
# and keep the root busy), fresh kernel file systems of its own (nothing of
# this machine's /dev, /sys or / is bound into it), and name resolution.
prepare_root() {
  echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99no-check-valid-until"
  # A root that is thrown away needs no file synced to disk as dpkg
  # unpacks it, nor man-db's index rebuilt after each install: both only
  # cost the checks time.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/99unsafe-io"
  echo 'man-db man-db/auto-update boolean false' | in_root debconf-set-selections
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
  ln -sf pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  [ -s "$root/etc/hosts" ] ||
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
}

# Has apt install only what is asked for and what it depends on, as on
# Debian's build daemons: no recommended package hides one that a build or a
# test needs and does not name.
install_no_recommends() {
  echo 'APT::Install-Recommends "false";' >"$root/etc/apt/apt.conf.d/99no-recommends"
}

# Runs a command of a phase with its output kept aside, shown only when it
# fails; prints how long the phase took.
phase() {
  local name="$1" log start status=0
  shift
  log="$(mktemp)"
  start=$SECONDS
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 100 "$log" >&2
  fi
  rm -f "$log"
  stage_ended "$name" $((SECONDS - start)) "$status"
  return "$status"
}

# Runs a command in the root as root, with a clean environment.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}

# Runs a command (of this machine's) in a network of its own that has only
# loopback: what it starts listens where nothing else does (an X server's
# abstract socket, a test's port), whatever else runs beside it.
offline() {
  unshare --net -- /bin/sh -c 'ip link set lo up && exec "$@"' offline "$@"
}

# As the normal user, in the project's copy, with a login's environment and no
# display; offline (above) when $offline is set.
as_user() {
  ${offline:+offline} chroot "$root" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i \
    HOME="/home/$user" USER="$user" LOGNAME="$user" SHELL=/bin/bash LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin \
    /bin/bash -c 'cd ~/project && exec "$@"' as-user "$@" </dev/null
}
