#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and prints every figure:
# the device operations on the simulated bench in virtual time, the Intel
# HEX reader against srec_cat, and the start-up of both programs.
#   scripts/bench.sh [RUNS]   RUNS: repetitions of each measurement (default 15)
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"
zazodur_install_deps libbenchmark-dev srecord hyperfine bc
runs=${1:-15}
build="$zazodur_root/build-bench"
echo "Building the benchmarks in $build ..."
zazodur_build "$build" -DCMAKE_BUILD_TYPE=Release -DZAZODUR_BUILD_BENCH=ON -DZAZODUR_BUILD_TESTS=OFF >/dev/null
bin="$build/bin"

echo "== Device operations on the simulated bench (wall time; virtual time against the floor)"
"$bin/operations_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_filter='.*' 2>/dev/null | grep -E '^(Benchmark|BM_.*_median)'

echo
echo "== Intel HEX reader against srec_cat, whole process (hyperfine, medians)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 16 KiB image (the device's flash) and a file of about 1 MiB, 16 data bytes a record.
srec_cat -generate 0 0x4000 -random -o "$work/image16k.hex" -intel -line-length=44 -crlf
srec_cat -generate 0 0x5C000 -random -o "$work/file1m.hex" -intel -line-length=44 -crlf
# The image also goes through the program's own command (update image, 16 KiB out);
# the 1 MiB file lies beyond the update image, so only the reader's tool takes it.
"$bin/zazodur-cli" hex "$work/image16k.hex" --bin "$work/image16k.cli.bin" >/dev/null
srec_cat "$work/image16k.hex" -intel -o "$work/image16k.srec.bin" -binary
cmp -s "$work/image16k.cli.bin" "$work/image16k.srec.bin" || { echo "zazodur-cli hex differs"; exit 1; }
for f in image16k file1m; do
    "$bin/zazodur-hex2bin" "$work/$f.hex" "$work/$f.ours.bin"
    srec_cat "$work/$f.hex" -intel -o "$work/$f.srec.bin" -binary
    cmp -s "$work/$f.ours.bin" "$work/$f.srec.bin" || { echo "outputs differ for $f"; exit 1; }
    echo "-- $f.hex ($(stat -c %s "$work/$f.hex") bytes)"
    commands=("$bin/zazodur-hex2bin $work/$f.hex $work/out.bin")
    [ "$f" = image16k ] && commands+=("$bin/zazodur-cli hex $work/$f.hex --bin $work/out.bin")
    hyperfine -N --warmup 3 --runs "$((runs * 2))" --export-json "$work/$f.json" --style none \
        "${commands[@]}" "srec_cat $work/$f.hex -intel -o $work/out.bin -binary" >/dev/null
    python3 - "$work/$f.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
srec = r[-1]["median"] * 1000
for x in r[:-1]:
    name = x["command"].split()[0].rsplit("/", 1)[-1] + (" hex" if " hex " in x["command"] else "")
    ms = x["median"] * 1000
    print(f"   {name:18s} {ms:7.2f} ms   srec_cat {srec:7.2f} ms   ratio {ms / srec:5.2f} (target <= 1)")
PY
done

echo
echo "== Production line: provision with --realtime, settings and a one-block image (wall time)"
# One bench file of N adapters, each run on a fresh state folder; the goal is
# eight adapters in at most 1.15 x the time of one.
cp "$zazodur_root/docs/examples/settings.ini" "$work/line-settings.ini"
cp "$zazodur_root/docs/examples/firmware.hex" "$work/line.hex"
one=""
onePeak=""
for n in 1 2 4 8; do
    : >"$work/line$n.ini"
    for i in $(seq "$n"); do
        printf '[adapter%d]\nport_id = %d\n[device%d]\nfirmware_after_update = 43\n' \
            "$i" $((1000 + i)) "$i" >>"$work/line$n.ini"
    done
    rm -rf "$work/line-state"
    # Wall time, and the parent's own peak resident size (VmHWM, read until it
    # ends; the children are processes of their own and not counted).
    read -r seconds peak < <(XDG_STATE_HOME="$work/line-state" python3 - "$bin/zazodur-cli" \
        --simulate="$work/line$n.ini" --realtime --yes provision --firmware "$work/line.hex" \
        --settings "$work/line-settings.ini" --log "$work/line$n.jsonl" <<'PY'
import subprocess, sys, time
start = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = 0
while p.poll() is None:
    try:
        for line in open(f"/proc/{p.pid}/status"):
            if line.startswith("VmHWM:"):
                peak = max(peak, int(line.split()[1]))
    except OSError:
        pass
    time.sleep(0.01)
if p.returncode != 0:
    print("provision failed", file=sys.stderr)
print(f"{time.monotonic() - start:.3f} {peak}")
PY
    )
    [ -n "$one" ] || one=$seconds
    [ -n "$onePeak" ] || onePeak=$peak
    printf '   %d adapters  %6.2f s   %4.2f x one adapter   parent peak %5d KiB (+%d KiB)\n' \
        "$n" "$seconds" "$(echo "$seconds / $one" | bc -l)" "$peak" $((peak - onePeak))
done

echo
echo "== Start-up"
"$bin/zazodur-startbench" "$runs"
