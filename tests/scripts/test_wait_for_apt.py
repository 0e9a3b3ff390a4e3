#!/usr/bin/env python3
"""scripts/wait-for-apt.sh against a lock another process holds, as unattended upgrades hold
apt's on a fresh machine: it must wait until the lock is free and say why it waits, and give up
with a message once its limit has passed. Exit status 0 when both hold."""

import fcntl
import os
import subprocess
import sys
import tempfile
import time

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "wait-for-apt.sh")

# Holds a POSIX lock (as apt and dpkg take theirs) on the file for a while, then notes in a
# second file that it let go, and ends.
HOLDER = """
import fcntl, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(float(sys.argv[3]))
open(sys.argv[2], "w").write("released")
fcntl.lockf(lock, fcntl.LOCK_UN)
"""


def hold(lock, released, seconds):
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, lock, released, str(seconds)],
                              stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline().strip() == "held"
    return holder


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        lock = os.path.join(work, "lock-frontend")
        released = os.path.join(work, "released")

        holder = hold(lock, released, 3)
        run = subprocess.run(["bash", SCRIPT, lock], env={**os.environ, "APT_LOCK_WAIT": "60"},
                             capture_output=True, text=True, timeout=90)
        holder.wait()
        if run.returncode != 0:
            failures.append(f"let go: status {run.returncode}, {run.stderr!r}")
        if not os.path.exists(released):
            failures.append("let go: returned while the lock was still held")
        if "waiting for it" not in run.stderr or lock not in run.stderr:
            failures.append(f"let go: no line saying what it waits for: {run.stderr!r}")

        os.remove(released)
        holder = hold(lock, released, 20)
        run = subprocess.run(["bash", SCRIPT, lock], env={**os.environ, "APT_LOCK_WAIT": "2"},
                             capture_output=True, text=True, timeout=60)
        gave_up_first = not os.path.exists(released)
        holder.kill()
        holder.wait()
        if run.returncode == 0 or not gave_up_first:
            failures.append(f"past the limit: status {run.returncode}")
        if "still held" not in run.stderr:
            failures.append(f"past the limit: no message on giving up: {run.stderr!r}")

        # Free from the start: nothing said, nothing waited for.
        run = subprocess.run(["bash", SCRIPT, lock], capture_output=True, text=True, timeout=30)
        if run.returncode != 0 or run.stderr:
            failures.append(f"free: status {run.returncode}, {run.stderr!r}")

    for failure in failures:
        print("FAIL:", failure)
    failed = {failure.split(":")[0] for failure in failures}
    print(f"{3 - len(failed)} passed, {len(failed)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
