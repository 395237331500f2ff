#!/bin/sh
# Runs a test program on a private D-Bus session that offers no services at all, as on a desktop
# without a Secret Service provider. The bus ends with the program.
set -eu
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
unset DISPLAY WAYLAND_DISPLAY
exec dbus-run-session --config-file="$(dirname "$0")/bus_without_services.conf" -- "$@"
