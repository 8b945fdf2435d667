# Sourced by scripts/check-booted-debian: ./run's serving from a source
# tree where systemd runs (scripts/serve-wordlist), taking over from an
# older ./run's lighttpd snippet.

step="./run's serving, where systemd runs"
echo "== ./run's serving, where systemd runs"
# Its script with what it sources (common.sh reads the Xvfb arguments),
# and what the build made for it, where they are here; and the lighttpd
# snippet of an older ./run (its 1.0.0 build's), enabled. Copied in
# through its own mounts: the project may lie under /tmp, which the booted
# system has a file system of its own for.
tar -c -P "$project/scripts/serve-wordlist" "$project/scripts/common.sh" "$project/scripts/xvfb-arguments" \
  "$project/build/word-list.sh" "$project/build/words.txt" "$server" "${units[@]}" 2>/dev/null |
  nsenter -t "$leader" -m -- tar -x -P
cp "$work/old/build/50-domain-names-local.conf" "$root/etc/lighttpd/conf-available/"
inside lighty-enable-mod domain-names-local >/dev/null
inside systemctl reload lighttpd
inside "$project/scripts/serve-wordlist" >"$work/serve.log" 2>&1 || { cat "$work/serve.log" >&2; fail "serve-wordlist failed."; }
no_new_failed_unit
inside test -e "$unit_dir/$unit.socket" || fail "There is no $unit_dir/$unit.socket."
! inside sh -c 'ls /etc/lighttpd/conf-*/50-domain-names-local.conf 2>/dev/null' | grep -q . ||
  fail "The older ./run's lighttpd snippet is still there."
lighttpd_answers || fail "lighttpd stopped."
# serve-wordlist's own fetch started the server: the build's, as ./run's
# units name it.
inside pgrep -f "^$installed_server " >/dev/null ||
  fail "The server that answers is not ./run's: $(inside pgrep -a -f /libexec/domain-names/word-list-server || true)"
serves_the_list "$installed_list"
inside "$project/scripts/serve-wordlist" >"$work/serve.log" 2>&1 || { cat "$work/serve.log" >&2; fail "serve-wordlist failed a second time."; }
inside systemctl disable --quiet --now "$unit.socket"
inside systemctl --quiet stop "$unit.service"
inside rm -rf "$installed_list" "$installed_server" "$unit_dir/$unit.socket" "$unit_dir/$unit.service" "$project"
inside systemctl daemon-reload
