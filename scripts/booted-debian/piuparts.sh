# Sourced by scripts/check-booted-debian: the packages installed, removed
# and purged in a copy of the fresh root.

# piuparts's own root is a copy of the fresh one, its packages from the
# archive; it leaves no mount behind (and nothing of this machine's /dev:
# with no terminal it binds none).
step="piuparts"
phase "piuparts (install, remove, purge)" piuparts --distribution="$suite" \
  --existing-chroot="$boot_root" --tmpdir="$work" "$debs"/domain-names_*.changes
