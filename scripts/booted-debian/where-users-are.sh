# Sourced by scripts/check-booted-debian: the list's fetch timed as users
# have it after an install, and the press with IPv6 off on loopback and
# with a proxy set and no no_proxy.

step="where users are: speed, IPv6 off, a proxy"
echo "== where users are: speed, IPv6 off, a proxy"
# The time of fetches of URL, in ms as curl counts them from its start to
# the last byte: the median of COUNT, or the one.
fetch_ms() {  # URL [COUNT]
  inside sh -c "for i in \$(seq ${2:-1}); do
      curl -sf --noproxy '*' --max-time 10 -o /dev/null -w '%{time_total}\n' '$1' || exit 1
    done" | sort -n | awk '{ t[NR] = $1 } END { if (NR) printf "%.1f", t[int((NR + 1) / 2)] * 1000 }'
}
install_package /debs/new.deb
running_after_install="$(inside pgrep -c -f /libexec/domain-names/word-list-server || true)"
first="$(fetch_ms "$(url 127.0.0.1 "$path")")"
[ -n "$first" ] || fail "The first fetch after the install failed."
warm="$(fetch_ms "$(url 127.0.0.1 "$path")" 51)"
# The same file from a resident server in the same system: busybox's httpd,
# started before and running throughout.
inside sh -ec "mkdir -p '/var/tmp/resident${path%/*}'; cp '$list' '/var/tmp/resident$path'
  busybox httpd -p 127.0.0.1:$((port + 1)) -h /var/tmp/resident -c /dev/null"
resident="$(fetch_ms "http://127.0.0.1:$((port + 1))$path" 51)"
inside pkill -x busybox
[ -n "$warm" ] && [ -n "$resident" ] || fail "A warm fetch failed: '$warm' ms here, '$resident' ms from busybox's httpd."
echo "   the list ($(inside stat -c %s "$list") bytes), fetched with curl:"
echo "     first fetch after the install: $first ms (servers running before it: ${running_after_install:-0})"
echo "     warm median of 51: $warm ms from the installed address, $resident ms from a resident busybox httpd"
no_new_failed_unit
# IPv6 off on loopback, as some desktops have it: the socket binds anew
# without ::1 there, and the press still works.
inside sysctl -q -w net.ipv6.conf.lo.disable_ipv6=1
inside systemctl --quiet stop "$unit.service"
inside systemctl restart "$unit.socket"
inside systemctl is-active --quiet "$unit.socket" || fail "With IPv6 off, $unit.socket is not active."
press_works program "with IPv6 off on loopback"
inside sysctl -q -w net.ipv6.conf.lo.disable_ipv6=0
inside systemctl restart "$unit.socket"
no_new_failed_unit
# A proxy set, and no no_proxy: the press goes straight all the same.
press_works program-behind-proxy "with http_proxy set and no no_proxy"
purge_package
nothing_left
