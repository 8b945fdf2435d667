# Sourced by scripts/check-booted-debian once the root has booted
# (boot.sh): what the rounds on it share.

list=/usr/share/domain-names/words.txt
url() { echo "http://$1:$port$2"; }

# No unit failed that had not failed before the round.
no_new_failed_unit() {
  local now
  now="$(inside systemctl --failed --no-legend --plain | awk '{print $1}' | sort)"
  now="$(comm -13 <(echo "$failed_before") <(echo "$now"))"
  [ -z "$now" ] || { inside systemctl status --no-pager $now >&2 || true; fail "These units failed: $now"; }
}
# The list, from each loopback address, is the installed file whole.
serves_the_list() {  # [FILE]
  local list="${1:-$list}" host headers size
  size="$(inside stat -c %s "$list")"
  for host in 127.0.0.1 '[::1]'; do
    inside curl -sf --noproxy '*' --max-time 10 -D /tmp/headers -o /tmp/fetched "$(url "$host" "$path")" ||
      fail "Nothing came from $(url "$host" "$path")."
    inside cmp /tmp/fetched "$list" || fail "What $(url "$host" "$path") sends is not $list."
    headers="$(inside cat /tmp/headers | tr -d '\r')"
    grep -qix "content-length: $size" <<<"$headers" || fail "No Content-Length of $size: $headers"
  done
}
# The installed program, pressed as a person would; the names are read
# back from the window.
press_works() {  # [WRAPPER [HOW]]
  local out
  out="$("$project/scripts/demo" "$work/press.png" "$work/${1:-program}" 2>&1)" ||
    { echo "$out" >&2; fail "The press of the installed program failed."; }
  grep -q '^  cloud$' <<<"$out" && grep -q '^  clouda$' <<<"$out" ||
    { echo "$out" >&2; fail "The window did not show the names."; }
  echo "   the press${2:+ $2}: $(sed -n 's/^It shows \([0-9]*\) names.*/\1/p' <<<"$out") names"
}
# Nothing of the package is left: no unit, link, file or listener.
nothing_left() {
  local left
  left="$(inside sh -c "ls -d /usr/lib/systemd/system/$unit* /lib/systemd/system/$unit* \
      /etc/systemd/system/$unit* /etc/systemd/system/*/$unit* /var/lib/systemd/deb-systemd-helper-enabled/$unit* \
      /var/lib/systemd/deb-systemd-helper-enabled/*/$unit* /usr/share/domain-names /usr/bin/domain-names \
      /etc/lighttpd/conf-*/50-domain-names.conf* 2>/dev/null" || true)"
  [ -z "$left" ] || fail "Left after the purge: $left"
  ! inside ss -ltnH "sport = :$port" | grep -q . || fail "Something still listens on port $port."
  ! inside systemctl cat "$unit.socket" >/dev/null 2>&1 || fail "systemd still knows $unit.socket."
}
# Installs from what was fetched before the boot: the root has no network.
install_package() {  # PACKAGE (a name or a .deb)
  inside apt-get install -y -qq "$1" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
}
purge_package() {
  inside apt-get purge -y -qq domain-names >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
}
answers_on_80() {
  inside curl -s --noproxy '*' --max-time 10 -o /dev/null -w '%{http_code}' http://127.0.0.1/ | grep -q '^[23]'
}
# lighttpd is active and answers on port 80, within 10 s. Debian 12's unit
# counts it started before it handles its reload signal, so a reload just
# after the start (1.0.0's postinst makes one) can end it; systemd then
# starts it again, a moment later.
lighttpd_answers() {
  for _ in $(seq 50); do
    if inside systemctl is-active --quiet lighttpd &&
      [ "$(inside curl -s --noproxy '*' --max-time 2 -o /dev/null -w '%{http_code}' http://127.0.0.1/)" != 000 ]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}
