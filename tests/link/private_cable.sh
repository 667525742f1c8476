#!/bin/sh
# Runs a test with a virtual link cable of its own. libticables' virtual
# cable is a pair of pipes at fixed paths under /tmp and a shared-memory
# counter keyed on /tmp, so two test runs on one machine would share it: here
# the test gets a private mount namespace with a /tmp of its own and a
# private IPC namespace. Without root, a user namespace makes that possible;
# as root, plain namespaces do. Where neither works, the test is skipped
# (exit status 77) with one line saying why.
#   private_cable.sh COMMAND [ARGS...]
set -eu
run='mount -t tmpfs -o mode=1777 quorvane-cable /tmp && exec "$@"'
if unshare --user --map-root-user --mount --ipc true 2>/dev/null; then
  exec unshare --user --map-root-user --mount --ipc sh -c "$run" sh "$@"
elif unshare --mount --ipc true 2>/dev/null; then
  exec unshare --mount --ipc sh -c "$run" sh "$@"
fi
echo "skipped: no private virtual cable (neither 'unshare --user --map-root-user --mount --ipc' nor, as root, 'unshare --mount --ipc' works here)"
exit 77
