#!/bin/sh
# Runs a test program on a private D-Bus session with its own unlocked GNOME keyring, kept in a
# scratch folder. The bus, the keyring daemon and the folder end with the program.
set -eu

# Listing the tests needs no keyring.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-keyring.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir -m 700 "$scratch/run"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
  XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
unset DISPLAY WAYLAND_DISPLAY
# Tells the tests that the keyring they write is this throw-away one.
export QM_TEST_PRIVATE_KEYRING=1

# The bus starts nothing on demand: a second keyring daemon started by activation while the first
# is still coming up can outlive the bus and hold the test's output open. Prompts fail at once.
# An empty password would leave the keyring asking for one, so the login keyring gets a fixed one.
status=0
dbus-run-session --config-file="$here/bus_without_services.conf" -- sh -c '
  log="$XDG_RUNTIME_DIR/keyring.log"
  printf %s quillmarsh-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>"$log"
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then
      echo "run_with_keyring.sh: the keyring daemon did not take the Secret Service name" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  exec "$@"' qm-keyring "$@" || status=$?
exit "$status"
