#!/bin/sh
# Runs a test program on a private D-Bus session with its own unlocked GNOME keyring, kept in a
# scratch folder. The bus, the keyring daemon and the folder end with the program.
set -eu

# Listing the tests needs no keyring.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-keyring.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir -m 700 "$scratch/run"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
  XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
# An unlock prompt must fail at once instead of waiting for someone at a screen.
unset DISPLAY WAYLAND_DISPLAY
# Tells the tests that the keyring they write is this throw-away one.
export QM_TEST_PRIVATE_KEYRING=1

status=0
# An empty password leaves gnome-keyring asking for one through a prompt, so the login keyring
# gets a fixed one.
dbus-run-session -- sh -c \
  'printf %s quillmarsh-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
  qm-keyring "$@" || status=$?
exit "$status"
