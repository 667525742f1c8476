#!/bin/sh
# Runs a test with a virtual link cable of its own. libticables' virtual
# cable is a pair of pipes at fixed paths under /tmp and a shared-memory
# counter keyed on /tmp, so two test runs on one machine would share it: here
# the test gets a private mount namespace with a /tmp of its own and a
# private IPC namespace. A build or source tree that itself lies under /tmp
# (a clone in /tmp, say) is mounted into the private /tmp again at its own
# path, so the test still finds its programs. Without root, a user namespace
# makes all this possible; as root, plain namespaces do. Where neither works,
# the test is skipped (exit status 77) with one line saying why.
#   private_cable.sh COMMAND [ARGS...]
set -eu

# The first folder under /tmp of a path, or nothing when it lies elsewhere.
folder_in_tmp() {
  case "$1" in
    /tmp/?*) rest=${1#/tmp/}; echo "${rest%%/*}" ;;
  esac
}
here=$(cd "$(dirname "$0")" && pwd -P)
QUORVANE_KEEP_IN_TMP=$(for path in "$(pwd -P)" "$(readlink -f "$1")" "$here"; do
  folder_in_tmp "$path"
done | sort -u)
export QUORVANE_KEEP_IN_TMP

# Inside the namespaces: the old /tmp stays reachable through descriptor 3
# while the new one covers it, so its folders can be mounted back.
run='exec 3</tmp
mount -t tmpfs -o mode=1777 quorvane-cable /tmp
for name in $QUORVANE_KEEP_IN_TMP; do
  mkdir "/tmp/$name" && mount --no-canonicalize --bind "/proc/self/fd/3/$name" "/tmp/$name"
done
exec 3<&-
exec "$@"'
if unshare --user --map-root-user --mount --ipc true 2>/dev/null; then
  exec unshare --user --map-root-user --mount --ipc sh -c "$run" sh "$@"
elif unshare --mount --ipc true 2>/dev/null; then
  exec unshare --mount --ipc sh -c "$run" sh "$@"
fi
echo "skipped: no private virtual cable (neither 'unshare --user --map-root-user --mount --ipc' nor, as root, 'unshare --mount --ipc' works here)"
exit 77
