# Timing helpers shared by the converter benchmarks; sourced, not run.

# One run of a command, its output dropped: "WALL CPU", the wall-clock time
# and the processor time (user + system) of the process and its children, in
# microseconds. On a loaded machine the wall clock also counts the waits for
# a processor; the processor time does not.
measure() {
  python3 - "$@" <<'PY'
import os, sys, time
start = time.perf_counter_ns()
pid = os.fork()
if pid == 0:
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.dup2(null, 2)
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
end = time.perf_counter_ns()
if status != 0:
    sys.exit("failed: " + " ".join(sys.argv[1:]))
print((end - start) // 1000, round((usage.ru_utime + usage.ru_stime) * 1e6))
PY
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Milliseconds, two decimals, from microseconds and a divisor.
ms() { awk -v us="$1" -v n="${2:-1}" 'BEGIN { printf "%.2f", us / n / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

