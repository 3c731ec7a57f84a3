#!/usr/bin/env python3
"""Measures the app against a bare Qt Quick window and prints one table.

Every figure is the median of several paired runs (min and max shown); the
table also goes to out/bench.md. Start-up figures are taken without the
host's simulated waits (consent, ads, backend, fix), which are reported on a
row of their own. Programs come from the release build (build-release/).
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-release")
HOST = os.path.join(BUILD, "zenvoro")
WATCH = os.path.join(BUILD, "zenvoro-watch")
BARE = os.path.join(BUILD, "bench", "bare_window")
RUNS = int(os.environ.get("ZENVORO_BENCH_RUNS", "5"))
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
TICK = os.sysconf("SC_CLK_TCK")
# The host's consent answers at once; the 150 ms of the simulated fix remain.
NO_WAITS = ["--set", "consent_delay=0", "--set", "backend=ok"]


def mono_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def rss_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except (OSError, IndexError, ValueError):
        return None


def read_events(path):
    out = []
    try:
        with open(path) as f:
            for line in f:
                try:
                    out.append(json.loads(line))
                except ValueError:
                    pass
    except OSError:
        pass
    return out


def run_host(args, data_dir, seconds, sample_at=None):
    """Runs the host; answers (events, rss at sample_at, spawn time)."""
    events = os.path.join(data_dir, "events.jsonl")
    cmd = [HOST, "--offscreen", "--data-dir", data_dir, "--events", events, "--set", "startup_marks=1",
           "--exit-after", str(int(seconds * 1000))] + args
    t0 = mono_ns()
    p = subprocess.Popen(cmd, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rss = None
    if sample_at is not None:
        time.sleep(sample_at)
        rss = rss_mib(p.pid)
    try:
        p.wait(timeout=seconds + 30)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return read_events(events), rss, t0


def marks(events):
    return {e["name"]: e["mono_ns"] for e in events if e.get("type") == "startup_mark"}


def trace(events, name):
    for e in events:
        if e.get("type") == "trace" and e.get("name") == name:
            return e.get("duration_ms")
    return None


def startup(first_open, waits):
    data = tempfile.mkdtemp(prefix="zenvoro-bench-")
    try:
        args = [] if waits else list(NO_WAITS)
        if not first_open:
            run_host(args, data, 5)  # the first open, so that this one is a later open
        events, _, t0 = run_host(args, data, 6)
        m = marks(events)
        out = {}
        if "first_frame" in m:
            out["placeholder"] = (m["first_frame"] - t0) / 1e6
        cold = trace(events, "cold_start")
        if "main_start" in m and cold is not None:
            out["root"] = (m["main_start"] - t0) / 1e6 + cold
        if "home_frame" in m:
            out["home"] = (m["home_frame"] - t0) / 1e6
        return out
    finally:
        shutil.rmtree(data, ignore_errors=True)


def bare_first_frame():
    t0 = mono_ns()
    p = subprocess.run([BARE, "--exit-after", "600"], env=ENV, capture_output=True, text=True, timeout=30)
    m = re.search(r"first_frame_mono_ns (\d+)", p.stdout)
    return (int(m.group(1)) - t0) / 1e6 if m else None


def bare_rss():
    p = subprocess.Popen([BARE, "--exit-after", "3000"], env=ENV, stdout=subprocess.DEVNULL)
    time.sleep(2)
    r = rss_mib(p.pid)
    p.wait()
    return r


def host_rss(page):
    data = tempfile.mkdtemp(prefix="zenvoro-bench-")
    try:
        args = list(NO_WAITS) + (["--set", f"page={page}"] if page is not None else [])
        _, rss, _ = run_host(args, data, 6, sample_at=4.5)
        return rss
    finally:
        shutil.rmtree(data, ignore_errors=True)


def watch_rss():
    if not os.path.exists(WATCH):
        return None
    data = tempfile.mkdtemp(prefix="zenvoro-bench-")
    try:
        p = subprocess.Popen([WATCH, "--offscreen", "--data-dir", data, "--no-session", "--exit-after", "5000",
                              "--permission", "granted", "--location", "41.0082,28.9784"],
                             env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3.5)
        r = rss_mib(p.pid)
        p.wait(timeout=30)
        return r
    finally:
        shutil.rmtree(data, ignore_errors=True)


def compass_cpu(turning):
    """CPU seconds per second of the compass page, over 5 s once it is up."""
    data = tempfile.mkdtemp(prefix="zenvoro-bench-")
    try:
        args = list(NO_WAITS) + ["--set", "page=1", "--location", "41.0082,28.9784"]
        if turning:
            # 20 samples a second, a slow sweep back and forth.
            points = [f"{(100 + 3 * (i if i < 100 else 200 - i)) % 360}@{3000 + 50 * i}" for i in range(200)]
            args += ["--set", "heading_script=" + ",".join(points)]
        cmd = [HOST, "--offscreen", "--data-dir", data, "--exit-after", "10000"] + args
        p = subprocess.Popen(cmd, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3.5)
        c0, w0 = cpu_seconds(p.pid), time.monotonic()
        time.sleep(5)
        c1, w1 = cpu_seconds(p.pid), time.monotonic()
        p.wait(timeout=30)
        if c0 is None or c1 is None:
            return None
        return (c1 - c0) / (w1 - w0) * 1000.0
    finally:
        shutil.rmtree(data, ignore_errors=True)


def micro_benches():
    rows = []
    bench_dir = os.path.join(BUILD, "bench")
    for name in sorted(os.listdir(bench_dir)) if os.path.isdir(bench_dir) else []:
        path = os.path.join(bench_dir, name)
        if not name.startswith("bench_") or not os.access(path, os.X_OK) or os.path.isdir(path):
            continue
        try:
            p = subprocess.run([path], env=ENV, capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            rows.append((name, "timed out", ""))
            continue
        for line in p.stdout.splitlines():
            m = re.match(r"bench:\s*(.+?)\s*\|\s*([^|]+?)\s*\|\s*(.*)$", line)
            if m:
                rows.append((m.group(1), m.group(2), m.group(3)))
    return rows


def stat(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(s, unit):
    if s is None:
        return "n/a"
    med, lo, hi = s
    return f"{med:.1f} {unit} ({lo:.1f}-{hi:.1f})" if lo != hi else f"{med:.1f} {unit}"


def ratio(a, b):
    return f"{a[0] / b[0]:.2f}" if a and b and b[0] else ""


def main():
    rows = []
    print(f"bench: {RUNS} paired runs per figure", flush=True)
    bare = stat([bare_first_frame() for _ in range(RUNS)])
    for label, first_open in (("first open", True), ("later open", False)):
        runs = [startup(first_open, waits=False) for _ in range(RUNS)]
        for key, name in (("placeholder", "to the boot placeholder's first frame"),
                          ("root", "to the root's first frame (cold_start)"),
                          ("home", "to the main screen's first frame")):
            s = stat([r.get(key) for r in runs])
            rows.append((f"start, {label}: {name}", fmt(s, "ms"), fmt(bare, "ms"), ratio(s, bare)))
    with_waits = stat([startup(True, waits=True).get("home") for _ in range(max(1, RUNS // 2))])
    without = stat([startup(True, waits=False).get("home") for _ in range(max(1, RUNS // 2))])
    if with_waits and without:
        rows.append(("simulated waits of the host in a default first open (consent, ads, backend, fix)",
                     f"{with_waits[0] - without[0]:.0f} ms", "", ""))

    bare_mem = stat([bare_rss() for _ in range(3)])
    for label, page in (("after start (map page)", None), ("on the compass page", 1)):
        s = stat([host_rss(page) for _ in range(3)])
        rows.append((f"host memory {label}", fmt(s, "MiB"), fmt(bare_mem, "MiB"), ratio(s, bare_mem)))
    s = stat([watch_rss() for _ in range(3)])
    rows.append(("watch memory", fmt(s, "MiB"), fmt(bare_mem, "MiB"), ratio(s, bare_mem)))

    turning = stat([compass_cpu(True) for _ in range(3)])
    still = stat([compass_cpu(False) for _ in range(3)])
    rows.append(("CPU of the compass page turning at 20 Hz", fmt(turning, "ms/s"), "", ""))
    rows.append(("CPU of the compass page still", fmt(still, "ms/s"), "", ""))

    for name, value, unit in micro_benches():
        rows.append((name, f"{value} {unit}".strip(), "", ""))

    ninja_log = os.path.join(BUILD, ".ninja_log")
    if os.path.exists(ninja_log):
        # The longest compile of the release build, as ninja recorded it.
        longest = None
        with open(ninja_log) as f:
            for line in f:
                parts = line.split("\t")
                if len(parts) >= 4 and parts[0].isdigit():
                    ms = int(parts[1]) - int(parts[0])
                    if longest is None or ms > longest[0]:
                        longest = (ms, parts[3])
        if longest:
            rows.append(("longest single compile of the release build", f"{longest[0] / 1000:.1f} s ({os.path.basename(longest[1].strip())})", "", ""))
    last_test = os.path.join(ROOT, "build", "Testing", "Temporary", "LastTest.log")
    if os.path.exists(last_test):
        with open(last_test, errors="replace") as f:
            text = f.read()
        m = re.findall(r"End testing: (.+)", text)
        starts = re.findall(r"Start testing: (.+)", text)
        if m and starts:
            try:
                fmt_in = "%b %d %H:%M %Z"
                d = time.mktime(time.strptime(m[-1].strip(), fmt_in)) - time.mktime(time.strptime(starts[0].strip(), fmt_in))
                rows.append(("test suite wall time (last `make test`)", f"{d / 60:.0f} min", "", ""))
            except ValueError:
                pass

    header = ["figure", "app", "bare window", "ratio"]
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(4)]
    lines = ["| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(header)) + " |",
             "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)) + " |")
    table = "\n".join(lines)
    print(table)
    os.makedirs(os.path.join(ROOT, "out"), exist_ok=True)
    with open(os.path.join(ROOT, "out", "bench.md"), "w") as f:
        f.write("# Benchmarks\n\n")
        f.write(f"Machine: {os.cpu_count()} cores; {RUNS} paired runs, median (min-max); release build.\n\n")
        f.write(table + "\n")
    print("written: out/bench.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
