#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config g++
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev zlib1g-dev
  libsqlite3-dev libcpp-httplib-dev libboost-dev
  libpng-dev libfreetype-dev fonts-wqy-microhei libturbojpeg0-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
# A freshly booted machine often runs apt on its own: each command waits up
# to 10 minutes for apt's locks instead of failing. apt-get waits for the
# dpkg lock itself (DPkg::Lock::Timeout); "update" does not wait for the
# package-lists lock, so it is tried again while another apt holds a lock.
LOCK_WAIT_SECONDS=600
apt_get() {
  local deadline=$((SECONDS + LOCK_WAIT_SECONDS)) left output rc
  output=$(mktemp)
  while :; do
    left=$((deadline - SECONDS))
    [ "$left" -gt 0 ] || left=0
    set +e
    $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C \
      apt-get -o "DPkg::Lock::Timeout=$left" "$@" 2>&1 | tee "$output"
    rc=${PIPESTATUS[0]}
    set -e
    if [ "$rc" -eq 0 ] || ! grep -q "Could not get lock" "$output" || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$output"
      return "$rc"
    fi
    echo "Waiting for another apt process to release its lock..."
    sleep 5
  done
}

echo "Installing: ${missing[*]}"
apt_get update
apt_get install -y "${missing[@]}"
