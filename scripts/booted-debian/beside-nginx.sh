# Sourced by scripts/check-booted-debian: the install, the press and the
# purge beside another web server (nginx) on port 80.

step="beside another web server on port 80"
echo "== beside nginx on port 80"
inside apt-get purge -y -qq lighttpd >/dev/null
install_package nginx
answers_on_80 || fail "nginx does not answer on port 80."
install_package /debs/new.deb
no_new_failed_unit
serves_the_list
press_works
answers_on_80 || fail "nginx no longer answers on port 80."
purge_package
nothing_left
answers_on_80 || fail "nginx no longer answers on port 80 after the purge."
