# Shell functions and settings that the project's scripts share. Source it:
#   . "$(dirname "$0")/scripts/common.sh"      (or scripts/ from within)

# The command that runs what needs root: nothing for root, else sudo.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# Whether an X display is reachable.
has_display() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# The arguments of every virtual display (Xvfb) the checks start, from
# the one file that says them, which debian/rules reads too: a screen
# larger than the window, no TCP, and -noreset: by default the server
# resets whenever its last client leaves, and refuses a client that
# connects meanwhile, such as a test starting just as another ends.
read -r -a xvfb_arguments <"$(dirname "${BASH_SOURCE[0]}")/xvfb-arguments"

# Runs a command on a virtual display of its own.
on_virtual_display() {
  xvfb-run -a -s "${xvfb_arguments[*]}" "$@"
}

# Runs a command on the display there is, else on a virtual one.
with_display() {
  if has_display; then
    "$@"
  else
    on_virtual_display "$@"
  fi
}

# The tree that ./test's sanitizers' stage builds and its options, as
# scripts/build takes them; .ci/run builds it ahead of ./test.
sanitizers_tree=build-asan
sanitizers_options=(-DSANITIZE=ON)

# Seconds as minutes and seconds.
elapsed() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# The line that ends a stage: its name, how long it took, whether it failed.
stage_ended() {  # NAME SECONDS STATUS
  echo "== $1: $(elapsed "$2")$([ "$3" -eq 0 ] || echo ", failed (exit $3)")"
}

# Runs a command as one stage of a longer script: a heading before it, how
# long it took after it. Returns the command's status.
stage() {
  local name="$1" start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  stage_ended "$name" $((SECONDS - start)) "$status"
  return "$status"
}

# Copies the project at $1 to $2 as git sees it: tracked files as they are
# in the work tree and new files git does not ignore; a tracked file deleted
# from the work tree is left out, and so are build trees. The copies belong
# to whoever runs this. Git is told the tree is safe, as under sudo it
# would refuse a work tree that another user owns. A copy that this made
# has no git of its own: all of it is copied again but its build trees.
copy_project() {  # FROM TO
  mkdir -p "$2"
  if [ ! -e "$1/.git" ]; then
    tar -C "$1" --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
      tar -C "$2" --no-same-owner -xf -
    return
  fi
  (cd "$1" && git -c safe.directory="$1" ls-files -z --cached --others --exclude-standard --deduplicate) |
    while IFS= read -r -d '' file; do
      if [ -e "$1/$file" ] || [ -L "$1/$file" ]; then printf '%s\0' "$file"; fi
    done |
    tar -C "$1" --null -T - -cf - | tar -C "$2" --no-same-owner -xf -
}

# Installs on this machine the packages whose commands are missing. apt
# waits for another apt's lock rather than fail, for checks that start at
# the same time.
install_host_commands() {  # COMMAND:PACKAGE...
  local pair missing=()
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" \
    </dev/null >/dev/null
}

# The commands the checks of .ci/run need on this machine (the booted
# check checks its package here with scripts/check-package), as
# install_host_commands takes them.
check_commands=(debootstrap:debootstrap systemd-nspawn:systemd-container piuparts:piuparts
  blhc:blhc lintian:lintian hardening-check:devscripts desktop-file-validate:desktop-file-utils
  appstreamcli:appstream)
