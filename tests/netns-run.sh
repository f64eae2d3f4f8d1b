#!/bin/sh
# Runs a command in a private network namespace with only "lo" up, so that a test can
# never reach an address outside the machine. As root this is "unshare -n"; otherwise
# a user namespace maps the caller to root inside ("unshare -rn").
set -e
if [ "${PIRL_NETNS:-}" = 1 ]; then
    if [ "${PIRL_NETNS_SETUP:-}" = 1 ]; then
        unset PIRL_NETNS_SETUP
        ip link set lo up
    fi
    exec "$@"
fi
if [ "$(id -u)" = 0 ]; then
    set -- unshare -n "$0" "$@"
else
    set -- unshare -rn "$0" "$@"
fi
# Where namespaces cannot be made (user namespaces off, a container without the right),
# the test is reported as skipped (CTest's SKIP_RETURN_CODE), not failed.
if ! "$1" "$2" true 2>/dev/null; then
    echo "netns-run: no private network namespace available here; test skipped" >&2
    exit 77
fi
PIRL_NETNS=1 PIRL_NETNS_SETUP=1 exec "$@"
