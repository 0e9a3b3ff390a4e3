#!/usr/bin/env bash
# Waits while another package manager holds apt's or dpkg's lock: on a school PC's first boot
# unattended upgrades often hold it for minutes, and apt-get would fail at once. Says so once,
# waits at most APT_LOCK_WAIT seconds (default 900), and fails with a message after that.
# Arguments: the lock files to watch (apt's and dpkg's by default; the test gives its own).
set -euo pipefail
locks=("$@")
[[ ${#locks[@]} -gt 0 ]] ||
  locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)
limit=${APT_LOCK_WAIT:-900}

held() {  # the first of the locks some process holds, if any
  local path
  path=$(lslocks -n -o PATH 2>/dev/null || true)
  for lock in "${locks[@]}"; do
    if grep -qxF "$lock" <<<"$path"; then
      echo "$lock"
      return 0
    fi
  done
  return 1
}

start=$SECONDS
said=0
while lock=$(held); do
  if [[ $said -eq 0 ]]; then
    echo "install-deps: another package manager holds $lock (unattended upgrades after a first boot, often): waiting for it, at most $limit s" >&2
    said=1
  fi
  if ((SECONDS - start >= limit)); then
    echo "install-deps: $lock is still held after $limit s; try again once the other installation has finished" >&2
    exit 1
  fi
  sleep 2
done
if [[ $said -eq 1 ]]; then
  echo "install-deps: the lock is free after $((SECONDS - start)) s" >&2
fi
