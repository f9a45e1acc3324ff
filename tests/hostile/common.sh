# Shared by hostile.test.sh (pelinor-convert) and hostileopen.test.sh (the
# editor's Open); sourced, with `set -uo pipefail` already on.
#
# hostile_setup NAME   makes $work (removed on exit) with in/ out/ res/ xdg/,
#                      a loopback listener on port $(cat $work/port) that logs
#                      every connection to $work/connections, a FIFO
#                      $work/secret.fifo whose every opening is logged to
#                      $work/fifo-opened, and the inputs of gen.py in $work/in,
#                      their network references at the listener and their
#                      local ones at the FIFO. Exports QT_QPA_PLATFORM,
#                      XDG_RUNTIME_DIR and `work`.
# hostile_measure TIMEFILE   sets `secs` and `kb` from /usr/bin/time -f '%e %M'.
# hostile_over_memory OUTCOME   OUTCOME, marked FAIL when kb is the address space limit or more.
# hostile_report NAME JOBS  prints the table of $work/res/*, checks that every job
#                      reported, the listener and the FIFO; returns non-zero
#                      on any failure.

# The bounds of each case. The time is a guard against a hang or a blow-up
# (those once found took minutes), not a speed target: the slowest case takes
# some 5 s alone and twice that beside other tests on a busy machine.
# scripts/sanitize widens both: a sanitized build is slower, and its shadow
# memory needs an address space without a limit.
HOSTILE_SECONDS=${HOSTILE_SECONDS:-30}
HOSTILE_ADDRESS_SPACE=${HOSTILE_ADDRESS_SPACE:-2147483648}

hostile_setup() {
    local name=$1 here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    . "$here/../skip.sh"
    for tool in /usr/bin/time prlimit timeout python3; do
        command -v "$tool" >/dev/null || skip_or_fail "$name: $tool missing (scripts/install-deps)"
    done
    work=$(mktemp -d)
    hostile_pids=()
    trap hostile_cleanup EXIT
    mkdir -p "$work/in" "$work/out" "$work/res" "$work/xdg"
    chmod 700 "$work/xdg"

    python3 - "$work/port" "$work/connections" <<'PY' &
import os, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    c, peer = s.accept()
    with open(sys.argv[2], "a") as log:
        log.write("connection from %s:%d\n" % peer)
    c.close()
PY
    hostile_pids+=($!)
    for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
    [ -s "$work/port" ] || { echo "$name: loopback listener did not start"; exit 1; }
    : > "$work/connections"

    # A writer waits on the FIFO: its open returns as soon as anyone opens the
    # FIFO to read, blocking or not, and the opening is logged. (A reader then
    # sees an empty file rather than hanging.)
    mkfifo "$work/secret.fifo"
    : > "$work/fifo-opened"
    python3 - "$work/secret.fifo" "$work/fifo-opened" <<'PY' &
import os, select, sys
fifo = os.path.realpath(sys.argv[1])
while True:
    fd = os.open(fifo, os.O_WRONLY)   # returns once someone opens the FIFO to read
    readers = []   # whoever holds it open, to name the case
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if int(pid) != os.getpid() and any(
                    os.readlink("/proc/%s/fd/%s" % (pid, f)) == fifo for f in os.listdir("/proc/%s/fd" % pid)):
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    readers.append(f.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass
    with open(sys.argv[2], "a") as log:
        log.write("opened by %s\n" % ("; ".join(readers) or "a process gone since"))
    poll = select.poll()
    poll.register(fd, 0)
    poll.poll()   # POLLERR once the last reader has closed it
    os.close(fd)
PY
    hostile_pids+=($!)

    python3 "$here/gen.py" "$work/in" --fifo "$work/secret.fifo" --port "$(cat "$work/port")" \
        || { echo "$name: generator failed"; exit 1; }
    export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg
    export work HOSTILE_SECONDS HOSTILE_ADDRESS_SPACE
}

hostile_cleanup() {
    local pid
    for pid in "${hostile_pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}

hostile_measure() {
    read -r secs kb < <(grep -E '^[0-9.]+ [0-9]+$' "$1" | tail -1)
}

hostile_over_memory() {
    case $1 in
        FAIL*) echo "$1" ;;
        *) if [ "$HOSTILE_ADDRESS_SPACE" != unlimited ] && [ "${kb:-0}" -ge $((HOSTILE_ADDRESS_SPACE / 1024)) ]; then echo "FAIL: over 2 GB ($1)"; else echo "$1"; fi ;;
    esac
}

hostile_report() {
    local test=$1 jobs=$2 name size secs kb outcome f failures=0 passed=0 cases
    printf '%-32s %10s %8s %9s  %s\n' input bytes seconds 'peak MB' outcome
    for f in "$work"/res/*; do
        [ -e "$f" ] || continue
        IFS=$'\t' read -r name size secs kb outcome <"$f"
        printf '%-32s %10s %8s %9.1f  %s\n' "$name" "$size" "$secs" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$outcome"
        case $outcome in FAIL*) failures=$((failures + 1)) ;; *) passed=$((passed + 1)) ;; esac
    done
    cases=$(wc -l <"$jobs")
    [ "$((failures + passed))" -eq "$cases" ] || { echo "$test: only $((failures + passed)) of $cases cases reported"; failures=$((failures + 1)); }

    if [ -s "$work/connections" ]; then
        echo "FAIL: the loopback listener was contacted:"; cat "$work/connections"
        failures=$((failures + 1))
    else
        echo "loopback listener: no connection"
    fi
    if [ -s "$work/fifo-opened" ]; then
        echo "FAIL: the FIFO named by the inputs was opened:"; cat "$work/fifo-opened"
        failures=$((failures + 1))
    else
        echo "FIFO: never opened"
    fi
    echo "$test: $passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}
