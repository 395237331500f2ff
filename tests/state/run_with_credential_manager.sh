#!/bin/sh
# Runs a Windows test program under Wine in a scratch prefix of its own, so that the Credential
# Manager it writes is seen by no other test of the run and is removed with the prefix after it.
set -eu
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run
# Listing the tests needs no store of its own.
case " $* " in *" --gtest_list_tests "*) exec "$wine_run" "$@" ;; esac
unset QM_WINE_PREFIX
# Tells the tests that the credential store they write is this throw-away one.
export QM_TEST_PRIVATE_KEYRING=1
exec "$wine_run" "$@"
