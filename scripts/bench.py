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
BUILD = os.environ.get("ZENVORO_BENCH_BUILD", os.path.join(ROOT, "build-release"))
TEST_BUILD = os.path.join(ROOT, "build")
HOST = os.path.join(BUILD, "zenvoro")
WATCH = os.path.join(BUILD, "zenvoro-watch")
BARE = os.path.join(BUILD, "bench", "bare_window")
RUNS = int(os.environ.get("ZENVORO_BENCH_RUNS", "5"))
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
TICK = os.sysconf("SC_CLK_TCK")
# The host's consent answers at once, the ads SDK starts at once, the backend
# answers at once and the simulated fix comes without its 150 ms.
NO_WAITS = ["--set", "consent_delay=0", "--set", "ads_start_delay=0", "--set", "backend=ok", "--set", "fix_delay=0"]
# The simulated person goes through the first-run pages quickly.
QUICK_FIRST_RUN = ["--set", "tap_delay=150", "--set", "prompt_delay=150", "--set", "calibration_choice=later"]
# The host's compass reports 50 times a second, as a phone's does.
COMPASS_HZ = 50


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


_PRIMED = None


def later_open_dir():
    """A fresh copy of a data dir whose first run (and its first-run pages) is
    over, so that a run opens on the main screen."""
    global _PRIMED
    if _PRIMED is None:
        _PRIMED = tempfile.mkdtemp(prefix="zenvoro-bench-primed-")
        events = os.path.join(_PRIMED, "events.jsonl")
        subprocess.run([HOST, "--offscreen", "--data-dir", os.path.join(_PRIMED, "data"), "--events", events,
                        "--exit-on", "name=banner_view", "--exit-after", "30000"] + NO_WAITS + QUICK_FIRST_RUN,
                       env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    data = tempfile.mkdtemp(prefix="zenvoro-bench-")
    shutil.rmtree(data)
    shutil.copytree(os.path.join(_PRIMED, "data"), data)
    return data


def startup(first_open, waits):
    data = later_open_dir() if not first_open else tempfile.mkdtemp(prefix="zenvoro-bench-")
    try:
        args = ([] if waits else list(NO_WAITS)) + QUICK_FIRST_RUN
        events, _, t0 = run_host(args, data, 8)
        m = marks(events)
        out = {}
        if "first_frame" in m:
            out["placeholder"] = (m["first_frame"] - t0) / 1e6
        cold = trace(events, "cold_start")
        if "main_start" in m and cold is not None:
            out["root"] = (m["main_start"] - t0) / 1e6 + cold
            prompt = tracking_prompt_wait(events)
            if prompt is not None:
                out["root_less_prompt"] = out["root"] - prompt
                out["prompt"] = prompt
        if "home_frame" in m:
            out["home"] = (m["home_frame"] - t0) / 1e6
        return out
    finally:
        shutil.rmtree(data, ignore_errors=True)


# A first open's start-up awaits the consent flow, which ends with the
# tracking prompt: the app waits this long before asking, then the simulated
# person answers. Both are waits, not work of the app.
TRACKING_PROMPT_DELAY_MS = 200


def tracking_prompt_wait(events):
    """The tracking prompt's share of a first open: the app's wait before it
    asks plus the time the prompt was up; None when no prompt was shown."""
    asked = next((e["t"] for e in events if e.get("type") == "event" and e.get("name") == "att_dialogue_view"), None)
    answered = next((e["t"] for e in events
                     if e.get("type") == "permission_prompt" and e.get("kind") == "tracking"), None)
    if asked is None or answered is None:
        return None
    return TRACKING_PROMPT_DELAY_MS + (answered - asked)


def bare_first_frame():
    t0 = mono_ns()
    p = subprocess.run([BARE, "--exit-after", "600"], env=ENV, capture_output=True, text=True, timeout=30)
    m = re.search(r"first_frame_mono_ns (\d+)", p.stdout)
    return (int(m.group(1)) - t0) / 1e6 if m else None


def bare_rss():
    p = subprocess.Popen([BARE, "--exit-after", "3000"], env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    r = rss_mib(p.pid)
    p.wait()
    return r


def host_rss(page):
    data = later_open_dir()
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


def compass_run(turning, hz=None):
    """The compass page over 5 s once it is up: CPU ms per second, frames
    drawn per second and the times from a heading event that moved the dial
    to the next frame (ms)."""
    data = later_open_dir()
    try:
        events = os.path.join(data, "events.jsonl")
        # Nothing over the page (no full-screen ad, no notification prompt):
        # it is the page's drawing that counts.
        args = list(NO_WAITS) + ["--set", "page=1", "--location", "41.0082,28.9784", "--set", "heading_marks=1",
                                 "--set", "ads_interstitial=nofill", "--set", "ads_app_open=nofill",
                                 "--set", "notification_permission=granted",
                                 "--set", f"compass_hz={hz or COMPASS_HZ}"]
        if turning:
            # A sweep back and forth at 60 degrees a second; the host's
            # compass reads it at its own rate.
            points = [f"{(100 + 3 * (i if i < 100 else 200 - i)) % 360}@{3000 + 50 * i}" for i in range(200)]
            args += ["--set", "heading_script=" + ",".join(points)]
        cmd = [HOST, "--offscreen", "--data-dir", data, "--events", events, "--exit-after", "10000"] + args
        p = subprocess.Popen(cmd, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3.5)
        c0, w0 = cpu_seconds(p.pid), time.monotonic()
        time.sleep(5)
        c1, w1 = cpu_seconds(p.pid), time.monotonic()
        p.wait(timeout=30)
        cpu = None if c0 is None or c1 is None else (c1 - c0) / (w1 - w0) * 1000.0
        ev = read_events(events)
        latencies = [e["latency_us"] / 1000.0 for e in ev if e.get("type") == "heading_frame"]
        # Frames of the middle of the run (the app clock starts with the app).
        frames = sum(1 for e in ev if e.get("type") == "frame" and 4000 <= e.get("t", 0) < 9000) / 5.0
        return cpu, frames, latencies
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


def startup_rows(rows):
    # The bare window runs between the app's runs, so that both meet the
    # machine in the same state (a load that comes or goes moves both).
    bare_runs = []
    measured = {}
    for label, first_open in (("first open", True), ("later open", False)):
        runs = []
        for _ in range(RUNS):
            bare_runs.append(bare_first_frame())
            runs.append(startup(first_open, waits=False))
        measured[label] = runs
    bare = stat(bare_runs)
    for label in ("first open", "later open"):
        runs = measured[label]
        for key, name in (("placeholder", "to the boot placeholder's first frame"),
                          ("root", "to the root's first frame (cold_start)"),
                          ("root_less_prompt", "to the root's first frame, less the tracking prompt (the row below)"),
                          ("home", "to the main screen's first frame (first open: the first-run pages, 150 ms a page)")):
            s = stat([r.get(key) for r in runs])
            if s is None and key == "root_less_prompt":
                continue  # a later open asks nothing
            rows.append((f"start, {label}: {name}", fmt(s, "ms"), fmt(bare, "ms"), ratio(s, bare)))
        prompt = stat([r.get("prompt") for r in runs])
        if prompt:
            rows.append((f"start, {label}: the tracking prompt within the root's first frame (the app's "
                         f"{TRACKING_PROMPT_DELAY_MS} ms before asking, then the simulated person's answer)",
                         fmt(prompt, "ms"), "", ""))
    with_waits = stat([startup(True, waits=True).get("home") for _ in range(max(1, RUNS // 2))])
    without = stat([startup(True, waits=False).get("home") for _ in range(max(1, RUNS // 2))])
    if with_waits and without:
        rows.append(("simulated waits of the host in a default first open (consent, ads, backend, fix), not in the rows above",
                     f"{with_waits[0] - without[0]:.0f} ms", "", ""))


def memory_rows(rows):
    bare_mem = stat([bare_rss() for _ in range(3)])
    for label, page in (("after start (map page)", None), ("on the compass page", 1)):
        s = stat([host_rss(page) for _ in range(3)])
        rows.append((f"host memory {label}", fmt(s, "MiB"), fmt(bare_mem, "MiB"), ratio(s, bare_mem)))
    s = stat([watch_rss() for _ in range(3)])
    rows.append(("watch memory", fmt(s, "MiB"), fmt(bare_mem, "MiB"), ratio(s, bare_mem)))


def compass_rows(rows):
    for hz in (COMPASS_HZ, 20):
        turning = [compass_run(True, hz) for _ in range(3)]
        rows.append((f"compass page turning at {hz} events/s: CPU; frames drawn",
                     fmt(stat([c for c, _, _ in turning]), "ms/s") + "; " + fmt(stat([f for _, f, _ in turning]), "/s"), "", ""))
        if hz == COMPASS_HZ:
            latencies = sorted(ms for _, _, runs in turning for ms in runs)
            if latencies:
                p90 = latencies[int(0.9 * (len(latencies) - 1))]
                rows.append(("heading event to the dial's next frame (median, 90th percentile)",
                             f"{statistics.median(latencies):.1f} ms, {p90:.1f} ms ({len(latencies)} frames)", "", ""))
    still = [compass_run(False) for _ in range(3)]
    rows.append((f"compass page still at {COMPASS_HZ} events/s: CPU; frames drawn",
                 fmt(stat([c for c, _, _ in still]), "ms/s") + "; " + fmt(stat([f for _, f, _ in still]), "/s"), "", ""))


def micro_rows(rows):
    for name, value, unit in micro_benches():
        rows.append((name, f"{value} {unit}".strip(), "", ""))


def ninja_log(build_dir):
    """The last recorded run of every build step: {output: (start s, end s)}."""
    steps = {}
    path = os.path.join(build_dir, ".ninja_log")
    if not os.path.exists(path):
        return steps
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 4 and parts[0].isdigit():
                steps[parts[3]] = (int(parts[0]) / 1000.0, int(parts[1]) / 1000.0)
    return steps


def ninja_steps(build_dir):
    """The last recorded duration of every build step: {output: seconds}."""
    return {k: end - start for k, (start, end) in ninja_log(build_dir).items()}


def ninja_wall(build_dir):
    """Wall time of the last build run if it built (nearly) every step, as a
    clean build does; None after an incremental one."""
    path = os.path.join(build_dir, ".ninja_log")
    if not os.path.exists(path):
        return None
    runs, last_end = [], None
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 4 or not parts[0].isdigit():
                continue
            start, end = int(parts[0]) / 1000.0, int(parts[1]) / 1000.0
            # Steps are logged as they end: an end before the previous one
            # starts the next run (ninja's clock restarts with every run).
            if last_end is None or end < last_end:
                runs.append([])
            runs[-1].append((start, end, parts[3]))
            last_end = end
    if not runs:
        return None
    last = runs[-1]
    if len({o for _, _, o in last}) < 0.95 * len(ninja_log(build_dir)):
        return None
    return max(e for _, e, _ in last) - min(s for s, _, _ in last)


def build_rows(rows):
    release = ninja_steps(BUILD)
    if release:
        longest = max(release.items(), key=lambda kv: kv[1])
        wall = ninja_wall(BUILD)
        if wall is not None:
            rows.append((f"{build_type()} build: wall time on {os.cpu_count()} cores", f"{wall:.0f} s", "", ""))
        rows.append((f"{build_type()} build: all steps, one after another (CPU time of a clean build)",
                     f"{sum(release.values()):.0f} s ({len(release)} steps)", "", ""))
        rows.append((f"{build_type()} build: longest single step", f"{longest[1]:.1f} s ({os.path.basename(longest[0])})", "", ""))
    tests = ninja_steps(TEST_BUILD)
    if tests:
        total = sum(tests.values())
        of_tests = sum(v for k, v in tests.items() if k.startswith("tests/"))
        rows.append(("test build (build/): all steps, of them the test programs",
                     f"{total:.0f} s, {of_tests:.0f} s ({100 * of_tests / total:.0f} %)" if total else "n/a", "", ""))


def suite_rows(rows):
    """Runs the test suite of build/ (if built) the way `make test` does and
    times it; ZENVORO_BENCH_SUITE=0 leaves it out."""
    if os.environ.get("ZENVORO_BENCH_SUITE", "1") == "0":
        return
    if not os.path.exists(os.path.join(TEST_BUILD, "CTestTestfile.cmake")):
        # A clean clone: build the tests the way `make test` does, and time it.
        t0 = time.monotonic()
        ok = subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, stdout=subprocess.DEVNULL).returncode == 0 and \
            subprocess.run(["cmake", "--build", "--preset", "default"], cwd=ROOT, stdout=subprocess.DEVNULL).returncode == 0
        if not ok:
            rows.append(("test suite wall time", "n/a (the test build failed)", "", ""))
            return
        rows.append((f"test build (build/, from scratch): wall time on {os.cpu_count()} cores",
                     f"{time.monotonic() - t0:.0f} s", "", ""))
    env = dict(ENV, QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu")
    jobs = subprocess.run(["make", "-s", "--no-print-directory", "-f", "-", "jobs"], cwd=ROOT, capture_output=True, text=True,
                          input="include Makefile\njobs:\n\t@echo $(TEST_JOBS)\n").stdout.strip() or "4"
    t0 = time.monotonic()
    # As `make test` runs it.
    p = subprocess.run(["ctest", "--preset", "default", "-j", jobs], cwd=ROOT, env=env, capture_output=True, text=True)
    wall = time.monotonic() - t0
    times = {m.group(1): float(m.group(2)) for m in re.finditer(r"Test\s+#\d+: (\S+) \.+.*?([\d.]+) sec", p.stdout)}
    failed = re.search(r"(\d+) tests failed out of (\d+)", p.stdout)
    verdict = f"{failed.group(1)} of {failed.group(2)} failed" if failed else "all passed"
    rows.append((f"test suite wall time (as make test runs it: ctest -j{jobs} in build/)",
                 f"{wall:.0f} s ({len(times)} suites, {verdict})", "", ""))
    if times:
        host = sum(v for k, v in times.items() if k.startswith("host."))
        slowest = sorted(times.items(), key=lambda kv: -kv[1])[:3]
        rows.append(("test suites: sum of their times, of them the host runs",
                     f"{sum(times.values()):.0f} s, {host:.0f} s", "", ""))
        rows.append(("test suites: the slowest three", ", ".join(f"{k} {v:.0f} s" for k, v in slowest), "", ""))


def ci_rows(rows):
    """CI as a small machine meets it: `.ci/run` on a fresh clone of this
    tree's commit, held to 2 cores (`taskset -c 0,1`) with the compiler cache
    off, packages installed. ZENVORO_BENCH_CI=0 leaves it out (about half an
    hour)."""
    if os.environ.get("ZENVORO_BENCH_CI", "1") == "0":
        return
    if not shutil.which("taskset"):
        rows.append((".ci/run on 2 cores, compiler cache off", "n/a (no taskset)", "", ""))
        return
    with tempfile.TemporaryDirectory(prefix="zenvoro-ci-") as tmp:
        clone = os.path.join(tmp, "clone")
        if subprocess.run(["git", "clone", "-q", ROOT, clone], stdout=subprocess.DEVNULL).returncode != 0:
            rows.append((".ci/run on 2 cores, compiler cache off", "n/a (clone failed)", "", ""))
            return
        env = dict(os.environ, CCACHE_DISABLE="1")
        t0 = time.monotonic()
        p = subprocess.run(["taskset", "-c", "0,1", os.path.join(clone, ".ci", "run")], cwd=clone, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - t0
        verdict = "passed" if p.returncode == 0 else f"failed (exit {p.returncode})"
        rows.append((".ci/run on a fresh clone, 2 cores (taskset -c 0,1), compiler cache off",
                     f"{wall / 60:.1f} min ({verdict})", "", ""))


SECTIONS = {"startup": startup_rows, "memory": memory_rows, "compass": compass_rows, "micro": micro_rows,
            "suite": suite_rows, "build": build_rows, "ci": ci_rows}


def build_type():
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            m = re.search(r"^CMAKE_BUILD_TYPE:STRING=(.*)$", f.read(), re.M)
            return m.group(1) if m else "unknown"
    except OSError:
        return "unknown"


def main(argv):
    only = [a.split("=", 1)[1] for a in argv if a.startswith("--only=")]
    names = only[0].split(",") if only else list(SECTIONS)
    rows = []
    print(f"bench: {RUNS} paired runs per figure; programs of {BUILD}", flush=True)
    for name in names:
        SECTIONS[name](rows)

    header = ["figure", "app", "bare window", "ratio"]
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(4)]
    lines = ["| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(header)) + " |",
             "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)) + " |")
    table = "\n".join(lines)
    print(table)
    if only:
        return 0  # a partial run leaves the table of the last full run alone
    os.makedirs(os.path.join(ROOT, "out"), exist_ok=True)
    load = os.getloadavg()
    with open(os.path.join(ROOT, "out", "bench.md"), "w") as f:
        f.write("# Benchmarks\n\n")
        f.write(f"Machine: {os.cpu_count()} cores, load {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f} at the end; "
                f"{RUNS} paired runs, median (min-max); {build_type()} build ({os.path.basename(BUILD)}).\n\n")
        f.write(table + "\n")
    print("written: out/bench.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
