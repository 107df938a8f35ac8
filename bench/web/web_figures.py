#!/usr/bin/python3
"""The browser build's figures, as rows of scripts/bench's table, each beside a reference
measured in the same run.

    web_figures.py SITE_DIR NATIVE_BUILD_DIR

SITE_DIR is the built site (build/web), NATIVE_BUILD_DIR the Release build (build/perf) with
the mudlark program and bench_web_reference_frame. Rows:
  - download size of the wasm, the script and the data, gzip -9 beside raw; goal: <= 5 MB
    gzip in all (what a host that compresses sends);
  - page load to the game's first whole frame in headless Chromium at phone size (844x390,
    scale 2, a fresh profile each load, served on localhost), median of 5, beside the native
    program's start to its first frame in an offscreen window; goal: <= 3 s;
  - the gameplay frame of level 1 in headless Chromium (requestAnimationFrame intervals while
    the throttle is held after the start countdown) beside the native windowed frame at the
    page's drawing-buffer size, same level, same input; informational: headless Chromium draws
    WebGL with SwiftShader and native uses Mesa's llvmpipe, both on the processor;
  - the headless autoplay of all ten levels under node beside the native program's, wall
    time, median of rounds that alternate; every level must complete in both; goal: <= 3x.
Notes go to stderr. A figure that cannot be measured here (no Chromium, no node, no build)
gets a row saying n/a.
"""
import gzip
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))

PHONE = (844, 390, 2)
LOADS = 5
AUTOPLAY_ROUNDS = 3
FRAME_SECONDS = 5
MIN_FRAMES = 100
MB = 1_000_000


def note(text):
    print(f"web figures: {text}", file=sys.stderr, flush=True)


def row(figure, measured, reference="-", ratio="-", goal="-", verdict="-"):
    print(f"| {figure} | {measured} | {reference} | {ratio} | {goal} | {verdict} |", flush=True)


def na(figure, why, goal):
    row(figure, f"n/a ({why})", "-", "-", goal, "n/a")


def verdict(met):
    return "met" if met else "MISSED"


def mb(n):
    return f"{n / MB:.2f} MB"


def p95(values):
    s = sorted(values)
    return s[max(0, -(-95 * len(s) // 100) - 1)]  # nearest rank


# --- download size -----------------------------------------------------------------------

def sizes(site):
    goal = "<= 5 MB gzip in all"
    total_raw = total_gz = 0
    for name in ("mudlark.wasm", "mudlark.js", "mudlark.data"):
        path = os.path.join(site, name)
        if not os.path.exists(path):
            na("download size, wasm + script + data", "no browser build: emscripten is missing "
               "or scripts/web build failed", goal)
            return
        data = open(path, "rb").read()
        gz = len(gzip.compress(data, compresslevel=9))
        total_raw += len(data)
        total_gz += gz
        row(f"download size, {name} (gzip -9)", mb(gz), f"raw: {mb(len(data))}",
            f"{gz / len(data):.2f}")
    row("download size, wasm + script + data (gzip -9)", mb(total_gz),
        f"raw: {mb(total_raw)}", f"{total_gz / total_raw:.2f}", goal, verdict(total_gz <= 5 * MB))


# --- first frame ---------------------------------------------------------------------------

def native_first_frame_ms(mudlark):
    """Spawning the program to the byte it writes once its first frame is whole."""
    r, w = os.pipe()
    env = dict(os.environ, MUD_FIRST_FRAME_FD=str(w))
    with tempfile.TemporaryDirectory(prefix="mudlark-bench-") as data:
        t0 = time.perf_counter()
        p = subprocess.Popen([mudlark, "--frames", "1", "--data-dir", data], env=env,
                             pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        got = os.read(r, 1)
        ms = (time.perf_counter() - t0) * 1000
        os.close(r)
        p.wait()
    return ms if got else None


def page_first_frame_ms(chromium, url):
    from cdp import Browser
    with Browser(chromium) as b:  # a fresh, empty profile
        b.phone(*PHONE)
        b.navigate(url)
        ms = b.wait_started()
        # The page counts from its script's start; the figure counts from the navigation's.
        return ms + (b.eval("typeof loadStart === 'number' ? loadStart : 0") or 0)


def first_frame(chromium, server, mudlark):
    figure = f"navigation start to the game's first frame, headless Chromium " \
             f"{PHONE[0]}x{PHONE[1]} scale {PHONE[2]}, fresh profile, localhost"
    goal = "<= 3 s"
    page, native = [], []
    for _ in range(LOADS):  # alternating, so a busy moment falls on both
        page.append(page_first_frame_ms(chromium, server.url))
        n = native_first_frame_ms(mudlark) if mudlark else None
        if n:
            native.append(n)
    m = statistics.median(page)
    ref = "-"
    ratio = "-"
    if native:
        nm = statistics.median(native)
        ref = f"native mudlark --frames 1, spawn to first frame (offscreen window): {nm:.0f} ms"
        ratio = f"{m / nm:.2f}"
    row(figure, f"{m:.0f} ms (median of {len(page)}: " + ", ".join(f"{v:.0f}" for v in page) + ")",
        ref, ratio, goal, verdict(m <= 3000))


# --- gameplay frame -----------------------------------------------------------------------

RECORD_FRAMES = """
(function () {
  window.mudBench = [];
  function tick(t) { window.mudBench.push(t); if (window.mudBench.length < 100000) requestAnimationFrame(tick); }
  requestAnimationFrame(tick);
  return true;
})()
"""


def ok(answer, what):
    if not answer.get("ok"):
        raise RuntimeError(f"{what}: {answer.get('error')}")
    return answer


def page_frames(chromium, url):
    """Level 1 started as a player does, the countdown waited out, the throttle held: the
    requestAnimationFrame intervals over FRAME_SECONDS (longer, up to six times, until there
    are MIN_FRAMES), the drawing buffer's size and the distance the vehicle moved."""
    from cdp import Browser
    with Browser(chromium) as b:
        b.phone(*PHONE)
        b.navigate(url)
        b.wait_started()

        def click_when_shown(path, seconds=90):
            b.wait_for("(function(){var a=JSON.parse(window.mudlark.drive(JSON.stringify("
                       f"{{cmd:'object',path:'{path}'}})));return a.ok && a.activeInHierarchy;}})()",
                       seconds, f"{path} on show")
            ok(b.drive({"cmd": "click", "path": path}), f"click {path}")

        for path in ("Canvas/PrivacyPanel/Card/Accept", "Canvas/Play", "Canvas/Level1",
                     "Canvas/Play", "Briefing/Box/Ok"):
            click_when_shown(path)
        start = ok(b.drive({"cmd": "time"}), "time")["time"]
        while ok(b.drive({"cmd": "time"}), "time")["time"] < start + 4:  # the start countdown
            time.sleep(0.1)
        car = ok(b.drive({"cmd": "find", "tag": "Player"}), "find the player")["paths"][0]
        at = ok(b.drive({"cmd": "object", "path": car}), "the player")["position"]
        ok(b.drive({"cmd": "press", "key": "Up", "action": "down"}), "throttle")
        game0 = ok(b.drive({"cmd": "time"}), "time")["time"]
        size = b.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        b.eval(RECORD_FRAMES)
        # A few seconds, and enough frames for a 95th percentile where frames are slow.
        t0 = time.time()
        time.sleep(FRAME_SECONDS)
        while b.eval("window.mudBench.length") <= MIN_FRAMES and time.time() < t0 + 6 * FRAME_SECONDS:
            time.sleep(0.5)
        stamps = b.eval("window.mudBench.slice()")
        to = ok(b.drive({"cmd": "object", "path": car}), "the player")["position"]
        clock = ok(b.drive({"cmd": "time"}), "time")
    deltas = [b - a for a, b in zip(stamps, stamps[1:])]
    return deltas, size, math.dist(at, to), clock["time"] - game0, clock["timeScale"] == 0


def native_frames(bench, size, seconds):
    out = subprocess.run([bench, "--level", "1", "--size", f"{size[0]}x{size[1]}", "--seconds",
                          f"{seconds:.2f}"], capture_output=True, text=True, timeout=600)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if out.returncode != 0 or not lines:
        return None, f"bench_web_reference_frame exited {out.returncode}"
    answer = json.loads(lines[-1])
    if answer["problem"]:
        return None, answer["problem"]
    return answer, None


def gameplay_frame(chromium, server, bench):
    figure = "gameplay frame, level 1, throttle held after the countdown, headless Chromium " \
             "(WebGL on SwiftShader, the processor)"
    goal = "none (two software renderers on this machine, not a phone figure)"
    try:
        deltas, size, moved, seconds, stopped = page_frames(chromium, server.url)
    except (RuntimeError, TimeoutError) as e:
        na(figure, str(e)[:200], goal)
        return
    m, p = statistics.mean(deltas), p95(deltas)
    measured = (f"mean {m:.1f} ms, p95 {p:.1f} ms over {len(deltas)} frames "
                f"({seconds:.1f} s of game time, {size[0]}x{size[1]} drawing buffer; "
                f"requestAnimationFrame intervals, so never under the page's 16.7 ms); the vehicle moved {moved:.0f} m"
                + (", and the level ended (failed or paused) while measuring" if stopped else ""))
    # The same stretch of game time natively, so both draw the same part of the level.
    native, why = native_frames(bench, size, max(seconds, 1.0)) if bench else \
        (None, "no bench_web_reference_frame")
    if not native:
        row(figure, measured, f"native: n/a ({why})", "-", goal, "info")
        return
    ref = (f"native windowed, Mesa llvmpipe, same level and input, {native['width']}x"
           f"{native['height']}: mean {native['mean']:.1f} ms, p95 {native['p95']:.1f} ms over "
           f"{native['frames']} frames (unpaced, each to the end of its drawing); the vehicle "
           f"moved {native['moved']:.0f} m")
    row(figure, measured, ref, f"{m / native['mean']:.2f}", goal, "info")


# --- autoplay ------------------------------------------------------------------------------

COMPLETE = re.compile(r"^ +\d+ +complete ", re.M)


def timed(cmd, cwd=None):
    t0 = time.perf_counter()
    out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=1200)
    return time.perf_counter() - t0, out.returncode, len(COMPLETE.findall(out.stdout))


def autoplay(site, mudlark):
    figure = "autoplay of levels 1 to 10, headless, under node"
    goal = "<= 3 x native"
    node_runs, native_runs, problems = [], [], []
    for _ in range(AUTOPLAY_ROUNDS):
        s, code, done = timed(["node", "--no-experimental-fetch", "mudlark.js", "--headless",
                               "--autoplay", "--seed", "1"], cwd=site)
        if code != 0 or done != 10:
            problems.append(f"node: exit {code}, {done} of 10 levels complete")
        node_runs.append(s)
        with tempfile.TemporaryDirectory(prefix="mudlark-bench-") as data:
            s, code, done = timed([mudlark, "--headless", "--autoplay", "--seed", "1",
                                   "--data-dir", data])
        if code != 0 or done != 10:
            problems.append(f"native: exit {code}, {done} of 10 levels complete")
        native_runs.append(s)
    if problems:
        row(figure + " (a run failed)", "n/a (" + "; ".join(sorted(set(problems))) + ")", "-",
            "-", goal, "n/a")
        return
    n, r = statistics.median(node_runs), statistics.median(native_runs)
    row(figure + ", every level complete in both",
        f"{n:.1f} s (median of {len(node_runs)})",
        f"native Release, same seed: {r:.1f} s", f"{n / r:.2f}", goal, verdict(n <= 3 * r))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, native_build = sys.argv[1], sys.argv[2]
    mudlark = os.path.join(native_build, "apps", "mudlark", "mudlark")
    bench = os.path.join(native_build, "bench", "bench_web_reference_frame")
    mudlark = mudlark if os.access(mudlark, os.X_OK) else None
    bench = bench if os.access(bench, os.X_OK) else None
    built = all(os.path.exists(os.path.join(site, f)) for f in ("index.html", "mudlark.js"))

    sizes(site)

    # Native windows are offscreen (Mesa's software renderer through EGL); sound goes nowhere.
    os.environ.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    os.environ.pop("DISPLAY", None)
    os.environ.pop("WAYLAND_DISPLAY", None)
    try:
        from cdp import Server, find_chromium
        chromium = find_chromium()
    except ImportError:  # no python3-websocket
        chromium = None
    browser_figures = ("navigation start to the game's first frame, headless Chromium", "<= 3 s"), \
                      ("gameplay frame, level 1, headless Chromium", "none (informational)")
    if not built or not chromium:
        why = "no browser build" if not built else \
            "no Chromium or python3-websocket here"
        for figure, goal in browser_figures:
            na(figure, why, goal)
    else:
        with Server(site) as server:
            note("page loads to the first frame")
            try:
                first_frame(chromium, server, mudlark)
            except (RuntimeError, TimeoutError) as e:
                na(browser_figures[0][0], str(e)[:200], browser_figures[0][1])
            note("gameplay frames, page then native")
            gameplay_frame(chromium, server, bench)

    figure = "autoplay of levels 1 to 10, headless, under node"
    if not built or not shutil.which("node") or not mudlark:
        why = "no browser build" if not built else "no node" if not shutil.which("node") \
            else "no native mudlark"
        na(figure, why, "<= 3 x native")
    else:
        note("autoplay under node and native, alternating")
        autoplay(site, mudlark)
    return 0


if __name__ == "__main__":
    sys.exit(main())
