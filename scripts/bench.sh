#!/usr/bin/env bash
# Builds and runs the benchmarks. Instruction counts come from callgrind, so that they do not
# depend on how busy the machine is:
#   - the pieces of one reading cycle (bench_ReadingCycle);
#   - the whole window on the simulated laptop against a bare Qt window with the same widgets
#     (bench_Window): instructions to the first shown window, instructions per reading cycle
#     (painting and layout included, on Qt's offscreen platform), and resident and private
#     memory before and after 10,000 fast cycles with a system tray, on a virtual desktop, three
#     times; the same with the History window open (instructions per cycle over its first
#     samples and in the hour that slides, and its memory over an hour of samples);
#   - the CPU time a second, every thread's, over a minute of a cycle a second after an hour of
#     samples, on a virtual desktop with a system tray: the window, the window with History open,
#     the bare window;
#   - the wall time from the start to the shown window, against the bare window, the runs of the
#     two taken in turn so that the machine's load falls on both alike;
#   - the fail-safe's latency from the GPU reaching its limit to G mode sent, with the window's
#     thread blocked (bench_FailsafeLatency);
#   - thermal control on the simulated laptop in simulated time: sliders, the standard curve and
#     ceilings over four hours of each seeded workload, as Markdown tables (bench_ThermalControl).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" bench
# Without the tests, whose packages are not installed here.
QUORVENT_BUILD_TESTING=OFF "$root/scripts/build.sh"
build=${QUORVENT_BUILD_DIR:-$root/build}
cycles=300
startups=21

# Instructions counted by callgrind over the whole run, in every thread.
instructions() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p'
    rm -f "$out"
}

QT_QPA_PLATFORM=offscreen "$build/bench/bench_ReadingCycle" -callgrind

echo "== The whole window, against a bare Qt window with the same widgets, in Custom, and with" \
    "History open"
for variant in quorvent bare custom curves history; do
    flag=()
    [[ $variant != quorvent ]] && flag=(--$variant)
    startup=$(QT_QPA_PLATFORM=offscreen instructions "$build/bench/bench_Window" "${flag[@]}" startup)
    # Every thread's instructions count (the reading cycle runs beside the window): a run of N
    # cycles less a run of none.
    none=$(QT_QPA_PLATFORM=offscreen instructions "$build/bench/bench_Window" "${flag[@]}" cycles 0)
    total=$(QT_QPA_PLATFORM=offscreen instructions "$build/bench/bench_Window" "${flag[@]}" \
        cycles $cycles)
    echo "$variant: start-up to the shown window $startup instructions;" \
        "$(((total - none) / cycles)) instructions per reading cycle"
done
# The hour that slides: the History window's plot after an hour of samples, its axis moving on.
before=$(QT_QPA_PLATFORM=offscreen instructions "$build/bench/bench_Window" --history cycles 3700)
after=$(QT_QPA_PLATFORM=offscreen instructions "$build/bench/bench_Window" --history cycles 4000)
echo "history, in the hour that slides (samples 3700 to 4000):" \
    "$(((after - before) / 300)) instructions per reading cycle"
# Three runs each: one run can miss a growth that the others show.
for variant in quorvent bare; do
    flag=()
    [[ $variant == bare ]] && flag=(--bare)
    for run in 1 2 3; do
        QT_QPA_PLATFORM=xcb "$root/tests/desktop-session.sh" "$build/bench/bench_Window" \
            "${flag[@]}" memory 10000 2>/dev/null | grep "after"
    done
done
for run in 1 2 3; do
    QT_QPA_PLATFORM=xcb "$root/tests/desktop-session.sh" "$build/bench/bench_Window" --history \
        memory 3600 2>/dev/null | grep "after"
done

# After an hour of samples, which the History window draws.
echo "== CPU time over a minute of the program's own cycle a second, on a desktop with a tray"
for flag in "" --history --bare; do
    QT_QPA_PLATFORM=xcb "$root/tests/desktop-session.sh" "$build/bench/bench_Window" $flag \
        minute 3600 2>/dev/null | grep "a second"
done

# Median wall time in ms of each start-up, taken in turn.
echo "== Wall time to the shown window, $startups runs each, taken in turn"
declare -A times=([quorvent]="" [bare]="")
for run in $(seq "$startups"); do
    for variant in quorvent bare; do
        flag=()
        [[ $variant == bare ]] && flag=(--bare)
        start=$(date +%s%N)
        QT_QPA_PLATFORM=offscreen "$build/bench/bench_Window" "${flag[@]}" startup >/dev/null 2>&1
        times[$variant]+="$((($(date +%s%N) - start) / 1000000)) "
    done
done
for variant in quorvent bare; do
    median=$(tr ' ' '\n' <<<"${times[$variant]}" | grep . | sort -n | sed -n "$(((startups + 1) / 2))p")
    echo "$variant: median $median ms to the shown window"
done

echo "== The fail-safe with the window's thread blocked"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_FailsafeLatency" 10 2>/dev/null | grep "latency"

echo "== Thermal control on the simulated laptop, in simulated time"
"$build/bench/bench_ThermalControl" 4
