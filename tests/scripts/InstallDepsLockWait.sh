#!/usr/bin/env bash
# scripts/install-deps.sh on a machine where another apt holds its locks:
# "update" is tried again while the package-lists lock is held, every
# apt-get call waits for the dpkg lock (DPkg::Lock::Timeout, at most 600 s),
# and any other failure ends the script at once. apt-get, dpkg-query, id and
# sleep are stand-ins on PATH; nothing is installed.
#   InstallDepsLockWait.sh <install-deps.sh>
set -euo pipefail
SCRIPT=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; echo "--- calls"; cat "$WORK/calls" 2>/dev/null || true; echo "--- output"; cat "$WORK/out" || true; exit 1; }

mkdir "$WORK/bin"
cat > "$WORK/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
exit 1
STUB
cat > "$WORK/bin/id" <<'STUB'
#!/usr/bin/env bash
echo 0
STUB
cat > "$WORK/bin/sleep" <<'STUB'
#!/usr/bin/env bash
echo "sleep $*" >> "$STUB_CALLS"
STUB
# apt-get: the first $UPDATE_LOCKED updates find the lists lock held; an
# update then fails with $UPDATE_ERROR when set; install succeeds.
cat > "$WORK/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* frontend=${DEBIAN_FRONTEND:-}" >> "$STUB_CALLS"
for arg in "$@"; do
  if [ "$arg" = update ]; then
    n=$(grep -c ' update ' "$STUB_CALLS")
    if [ "$n" -le "$UPDATE_LOCKED" ]; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 99 (apt-get)" >&2
      exit 100
    fi
    if [ -n "$UPDATE_ERROR" ]; then echo "E: $UPDATE_ERROR" >&2; exit 100; fi
  fi
done
exit 0
STUB
chmod +x "$WORK/bin/"*

# run <lists lock held for N updates> <update error>: sets $rc.
run() {
  : > "$WORK/calls"
  set +e
  PATH="$WORK/bin:$PATH" STUB_CALLS="$WORK/calls" UPDATE_LOCKED=$1 UPDATE_ERROR=$2 \
    bash "$SCRIPT" > "$WORK/out" 2>&1
  rc=$?
  set -e
}
count() { grep -c -- "$1" "$WORK/calls" || true; }

# Every apt-get call asks apt to wait for the dpkg lock, 1..600 s.
check_lock_timeouts() {
  while read -r line; do
    case $line in apt-get*) ;; *) continue ;; esac
    t=$(sed -n 's/.*-o DPkg::Lock::Timeout=\([0-9]*\) .*/\1/p' <<< "$line")
    [ -n "$t" ] && [ "$t" -ge 1 ] && [ "$t" -le 600 ] || fail "no lock wait of 1..600 s in: $line"
  done < "$WORK/calls"
}

# The lists lock is held for two updates, then released.
run 2 ""
[ "$rc" -eq 0 ] || fail "held lock: exit $rc"
[ "$(count ' update ')" -eq 3 ] || fail "held lock: expected 3 updates"
[ "$(count 'sleep ')" -eq 2 ] || fail "held lock: expected a pause before each new try"
grep -q "Waiting for another apt process" "$WORK/out" || fail "held lock: no waiting line"
[ "$(count ' install -y cmake .* frontend=noninteractive')" -eq 1 ] || fail "held lock: expected one noninteractive install"
check_lock_timeouts

# No lock held: one update, one install, no pause.
run 0 ""
[ "$rc" -eq 0 ] || fail "free: exit $rc"
[ "$(count ' update ')" -eq 1 ] && [ "$(count ' install ')" -eq 1 ] && [ "$(count 'sleep ')" -eq 0 ] \
  || fail "free: expected one update and one install"
check_lock_timeouts

# Another failure is not a lock: the script fails at once, installs nothing.
run 1 "Failed to fetch http://127.0.0.1/dists/stable/InRelease"
[ "$rc" -ne 0 ] || fail "fetch error: the script succeeded"
[ "$(count ' update ')" -eq 2 ] && [ "$(count ' install ')" -eq 0 ] \
  || fail "fetch error: expected two updates and no install"
check_lock_timeouts

echo "PASS"
