# Sourced by scripts/check-booted-debian: the upgrade from 1.0.0, whose
# lighttpd served the list, and the purge after it.

step="the upgrade from 1.0.0"
echo "== the upgrade from 1.0.0"
install_package /debs/old.deb
lighttpd_answers || fail "1.0.0's lighttpd does not run."
install_package /debs/new.deb
no_new_failed_unit
lighttpd_answers || fail "lighttpd stopped in the upgrade."
! inside sh -c 'ls /etc/lighttpd/conf-*/50-domain-names.conf* 2>/dev/null' | grep -q . ||
  fail "The lighttpd snippet is still there."
code="$(inside curl -s --noproxy '*' --max-time 10 -o /dev/null -w '%{http_code}' "http://127.0.0.1$path")"
[ "$code" = 404 ] || fail "lighttpd still answers $path (with $code)."
serves_the_list
press_works
purge_package
nothing_left
inside dpkg-query -W -f '${Status}' lighttpd | grep -q 'install ok installed' || fail "lighttpd was removed."
