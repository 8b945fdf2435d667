# Sourced by scripts/check-booted-debian: the fresh root set up with all
# the rounds install, and booted with systemd as PID 1, with an X server
# in its network. Sets $nspawn, $leader and $xvfb, which the driver's
# clean-up ends, inside() to run a command in the booted system, and the
# wrappers that start the installed program there ($work/program, and
# $work/program-behind-proxy with a proxy set).

step="setting up the root"
prepare_root
mkdir -p "$root/debs" "$root/src"
cp "$new_package" "$root/debs/new.deb"
cp "$old_package" "$root/debs/old.deb"
copy_project "$project" "$root/src/domain-names"
# What autopkgtest installs for the tests, as debian/tests/control names
# it, and dpkg-dev, whose dpkg-source it takes the source tree in with.
test_depends="$(sed -n 's/^Depends://p' "$project/debian/tests/control" | tr ',' '\n' |
  sed 's/^ *//; s/ *$//' | grep -v -x -e '@' -e domain-names | sort -u | tr '\n' ' ')"
phase "systemd, autopkgtest, a user, and every package the rounds and the tests install, fetched" in_root sh -ec "
  apt-get update -qq
  apt-get install -y -qq systemd systemd-sysv dbus iproute2 procps curl autopkgtest apt-utils busybox
  useradd --create-home --shell /bin/bash $user
  apt-get install -y -qq --download-only /debs/old.deb
  apt-get install -y -qq --download-only /debs/new.deb
  apt-get install -y -qq --download-only nginx dpkg-dev $test_depends
  # Booted, it has no network: apt installs from what was fetched.
  mkdir -p /srv/debs
  mv /var/cache/apt/archives/*.deb /srv/debs/
  cd /srv/debs && apt-ftparchive packages . >Packages
  echo 'deb [trusted=yes] file:/srv/debs ./' >/etc/apt/sources.list
  apt-get update -qq"
# Booted, it runs like any Debian: services start when packages ask.
rm -f "$root/usr/sbin/policy-rc.d" "$root/etc/resolv.conf"
for target in $(mounts_under_root); do umount "$target"; done

step="booting"
systemd-nspawn -q --register=no --keep-unit --private-network -D "$root" -b </dev/null >"$work/console.log" 2>&1 &
nspawn=$!
# Its PID 1 is the systemd that nspawn's child runs.
for _ in $(seq 100); do
  for child in $(pgrep -P "$nspawn" || true); do
    for candidate in "$child" $(pgrep -P "$child" || true); do
      if [ "$(cat "/proc/$candidate/comm" 2>/dev/null)" = systemd ]; then leader="$candidate"; fi
    done
  done
  [ -z "$leader" ] || break
  sleep 0.2
done
[ -n "$leader" ] || { tail -n 30 "$work/console.log" >&2; fail "The root did not boot."; }
inside() {
  nsenter -t "$leader" -m -u -i -n -p -- /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}
# Its manager answers once it has set itself up; then it says when the boot
# has ended.
state=""
for _ in $(seq 240); do
  state="$(inside systemctl is-system-running 2>/dev/null || true)"
  case "$state" in running | degraded | maintenance | stopping) break ;; esac
  sleep 0.5
done
case "$state" in
  running | degraded) ;;
  *) tail -n 30 "$work/console.log" >&2; fail "The booted root is ${state:-not answering}." ;;
esac
echo "== booted Debian 12 with systemd $(inside systemctl --version | sed -n '1s/^systemd \([0-9]*\).*/\1/p'): $state"
failed_before="$(inside systemctl --failed --no-legend --plain | awk '{print $1}' | sort)"

# The X server, in the root's network, so that the program there finds it;
# its socket file is this machine's, where the driver looks.
display=""
for number in $(seq 700 759); do
  if [ ! -e "/tmp/.X$number-lock" ] && ! grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix; then
    display=":$number"
    break
  fi
done
[ -n "$display" ] || fail "No free X display number."
nsenter -t "$leader" -n -- Xvfb "$display" "${xvfb_arguments[@]}" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.2
done
# The installed program as the user starts it; and once more with a proxy
# set and no no_proxy, which a fetch for loopback must not take (the
# proxy's name does not even resolve).
for wrapper in program:"" program-behind-proxy:"http_proxy=http://proxy.invalid:3128/"; do
  cat >"$work/${wrapper%%:*}" <<PROGRAM
#!/bin/sh
exec nsenter -t $leader -m -u -i -n -p -- /usr/sbin/runuser -u $user -- /usr/bin/env -i \
  PATH=/usr/bin:/bin HOME=/home/$user LANG=C.UTF-8 DISPLAY=$display ${wrapper#*:} /usr/bin/domain-names
PROGRAM
  chmod 755 "$work/${wrapper%%:*}"
done
export DISPLAY="$display"
