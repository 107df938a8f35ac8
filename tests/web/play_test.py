#!/usr/bin/env python3
"""The browser build played as a phone player would, in headless Chromium at phone size.

    play_test.py SITE_DIR [SCREENSHOT_DIR]

Through touch events at the buttons' rectangles: accept the privacy notice, open the showroom
and level selection, start level 1, hold the throttle pedal with one finger while a second
turns the steering wheel, and see the vehicle move and turn. Then reload the page and find the
consent and the progress kept, and start it once more with the server gone (the offline copy).
On the way: the canvas follows the page's size and pixel ratio, and sound starts with the first
touch and stops while the page is hidden. Prints one line per step; exits 1 at the first
failure.
"""
import math
import os
import sys
import time

from cdp import Browser, Server, find_chromium

PHONE = (844, 390, 2)  # CSS pixels and device pixel ratio of a wide landscape phone


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def log(text):
    print(f"web: {text}", flush=True)


def ok(answer, what):
    check(answer.get("ok"), f"{what}: {answer.get('error')}")
    return answer


def rect_centre(b, path):
    """The centre of a UI object on screen, in CSS pixels, from the driver's rectangle."""
    o = ok(b.drive({"cmd": "object", "path": path}), f"object {path}")
    check(o["activeInHierarchy"], f"{path} is not on show")
    r = o["rect"]
    return r["x"] + r["w"] / 2, r["y"] + r["h"] / 2


def tap(b, path):
    x, y = rect_centre(b, path)
    b.tap(x, y)
    return x, y


def wait_scene(b, name, seconds=60):
    b.wait_for(f"JSON.parse(window.mudlark.drive('{{\"cmd\":\"scene\"}}')).scene === '{name}'",
               seconds, f"scene {name}")


def wait_active(b, path, seconds=60):
    expr = ("(function(){var a=JSON.parse(window.mudlark.drive(JSON.stringify({cmd:'object',"
            f"path:'{path}'}})));return a.ok && a.activeInHierarchy;}})()")
    b.wait_for(expr, seconds, f"{path} on show")


def disk_prefs(b):
    values = ok(b.drive({"cmd": "prefsDisk"}), "prefsDisk")["values"]
    return {k: v["value"] for k, v in values.items()} if isinstance(values, dict) else \
        {v["key"]: v["value"] for v in values}


def pose(b, path):
    o = ok(b.drive({"cmd": "object", "path": path}), f"object {path}")
    return o["position"], o["euler"]


def game_time(b):
    return ok(b.drive({"cmd": "time"}), "time")["time"]


def wait_game_seconds(b, seconds):
    end = game_time(b) + seconds
    while game_time(b) < end:
        time.sleep(0.1)


def yaw_change(a, b):
    return abs((b - a + 180) % 360 - 180)


def canvas_size(b):
    return b.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]")


def check_canvas_follows(b):
    """The drawing buffer is the page's size times its pixel ratio, also after a change."""
    w, h, scale = PHONE
    size = canvas_size(b)
    log(f"canvas {size[0]}x{size[1]} at {w}x{h} CSS pixels, pixel ratio {scale}")
    check(size == [w * scale, h * scale], f"the canvas is {size}, not the page at its pixel ratio")
    b.phone(740, 360, 3)
    b.wait_for("document.getElementById('canvas').width === 2220 && "
               "document.getElementById('canvas').height === 1080", 10,
               "the canvas to follow a 740x360 page at pixel ratio 3")
    log("after a change to 740x360 at pixel ratio 3 the canvas is 2220x1080")
    b.phone(*PHONE)
    b.wait_for(f"document.getElementById('canvas').width === {w * scale}", 10, "the canvas back")


def audio_state(b):
    return b.eval("(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'")


def set_hidden(b, hidden):
    b.eval("Object.defineProperty(document, 'hidden', {value: %s, configurable: true});"
           "document.dispatchEvent(new Event('visibilitychange'))" % ("true" if hidden else "false"))


# The page's animation frames' timestamps, and the game's lines on its automatic render scale
# with the page's time they were written at.
WATCH_FRAMES = """(function () {
    window.mudShown = [];
    window.mudScaleLines = [];
    (function frame(t) { mudShown.push(t); requestAnimationFrame(frame); })(performance.now());
    ['log', 'warn'].forEach(function (kind) {  // the game's standard output and error
        var write = console[kind];
        console[kind] = function (text) {
            if (String(text).indexOf('render: automatic scale') >= 0)
                mudScaleLines.push([performance.now(), String(text)]);
            return write.apply(console, arguments);
        };
    });
})()"""


def median_interval(times, start, end):
    """The median interval between animation frames shown from start to end (page ms),
    leaving out stalls (a load, a compile)."""
    gaps = [b - a for a, b in zip(times, times[1:]) if start <= a and b <= end and b - a <= 100]
    return (sorted(gaps)[len(gaps) // 2], len(gaps)) if gaps else (float("nan"), 0)


def restart_render_scale(b):
    """The scale carries over from the menus (which SwiftShader draws slowly too): the quality
    setting's round back to Auto starts the automatic mode afresh at full size in level 1."""
    panel = ok(b.drive({"cmd": "find", "component": "SettingsPanel"}), "find the settings")["paths"][0]
    for _ in range(4):  # high, medium, low, auto
        ok(b.drive({"cmd": "call", "path": panel, "component": "SettingsPanel",
                    "method": "cycleQuality"}), "the quality setting")
    stored = ok(b.drive({"cmd": "prefs"}), "prefs")["values"].get("renderScale", {})
    check(stored.get("value") == "auto", f"the quality setting's round ended at {stored}")
    b.eval("window.mudScaleStart = performance.now()")


def check_render_scale(b):
    """SwiftShader draws in the GPU process, out of the game's sight but in the interval between
    animation frames: the automatic scale must come down from the full size for it."""
    times, lines, start = b.eval("[mudShown, mudScaleLines, mudScaleStart]")
    lines = [(t, line) for t, line in lines if t >= start]
    steps = [line.split("automatic scale ")[1] for _, line in lines]
    log(f"automatic render scale in level 1: {', '.join(steps) or 'no change'}")
    check(steps, "the automatic render scale stayed at 1 while the frames missed the display")
    settled = float(steps[-1].split("-> ")[1])
    before, n0 = median_interval(times, start, lines[0][0])
    after, n1 = median_interval(times, lines[-1][0] + 500, times[-1])
    log(f"frame interval (median): {before:.1f} ms at scale 1 ({n0} frames), "
        f"{after:.1f} ms at scale {settled:.2f} ({n1} frames)")
    check(settled < 1, "the automatic render scale went back to 1 while the frames missed")


def play(b, server, shots):
    url = server.url
    b.phone(*PHONE)
    b.navigate(url)
    ms = b.wait_started()
    log(f"first frame {ms:.0f} ms after the page started loading")
    check_canvas_follows(b)
    log(f"sound before any touch: {audio_state(b)}")
    time.sleep(1)
    if shots:
        b.screenshot(os.path.join(shots, "web-menu-consent.png"))

    x, y = tap(b, "Canvas/PrivacyPanel/Card/Accept")
    log(f"touched ACCEPT at ({x:.0f}, {y:.0f})")
    b.wait_for("Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running'",
               10, "sound to start after the first touch")
    set_hidden(b, True)
    b.wait_for("Module.SDL2.audioContext.state === 'suspended'", 10, "sound to stop with the page hidden")
    set_hidden(b, False)
    b.wait_for("Module.SDL2.audioContext.state === 'running'", 10, "sound to come back")
    log("sound started with the first touch, stopped while the page was hidden, came back")
    b.wait_for("!JSON.parse(window.mudlark.drive('{\"cmd\":\"object\",\"path\":\"Canvas/PrivacyPanel\"}'))"
               ".activeInHierarchy", 20, "the privacy notice to close")
    time.sleep(0.5)
    if shots:
        b.screenshot(os.path.join(shots, "web-menu.png"))

    tap(b, "Canvas/Showroom")
    log("touched SHOWROOM")
    wait_scene(b, "CharacterSelection")
    time.sleep(3)
    if shots:
        b.screenshot(os.path.join(shots, "web-showroom.png"))
    tap(b, "Canvas/Select/ChooseLevel")
    log("touched CHOOSE LEVEL with the free vehicle")
    wait_scene(b, "LevelSelection")
    wait_active(b, "Canvas/Level1", 30)
    tap(b, "Canvas/Level1")
    wait_active(b, "Canvas/Play", 10)
    tap(b, "Canvas/Play")
    log("touched level 1, then PLAY")
    wait_scene(b, "GamePlay", 90)
    b.eval(WATCH_FRAMES)
    restart_render_scale(b)
    wait_active(b, "Briefing/Box/Ok", 90)
    tap(b, "Briefing/Box/Ok")
    log("touched the briefing's OK")
    wait_active(b, "HUD/Driving/Accelerate", 30)
    wait_game_seconds(b, 4)  # the start countdown

    car = ok(b.drive({"cmd": "find", "tag": "Player"}), "find the player")["paths"][0]
    pedal = rect_centre(b, "HUD/Driving/Accelerate")
    wheel_box = ok(b.drive({"cmd": "object", "path": "HUD/Driving/SteeringWheel"}), "wheel")["rect"]
    # A thumb takes the wheel by its rim, at the top.
    wheel = (wheel_box["x"] + wheel_box["w"] / 2, wheel_box["y"] + wheel_box["h"] * 0.12)

    def drive_for(seconds, points):
        """Keeps the fingers where they are for that many seconds of game time (a slow machine
        draws fewer, longer frames); the path driven and the turn made."""
        path, turned = 0.0, 0.0
        pos, euler = pose(b, car)
        end = game_time(b) + seconds
        while game_time(b) < end:
            b.touch("touchMove", points)
            time.sleep(0.2)
            p, e = pose(b, car)
            path += math.dist(pos, p)
            turned += yaw_change(euler[1], e[1])
            pos, euler = p, e
        return path, turned

    log(f"finger 1 holds the throttle at ({pedal[0]:.0f}, {pedal[1]:.0f})")
    throttle = [(pedal[0], pedal[1], 1)]
    b.touch("touchStart", throttle)
    straight, straight_turn = drive_for(1.5, throttle)
    log(f"finger 2 turns the wheel by its rim from ({wheel[0]:.0f}, {wheel[1]:.0f}) while finger 1 stays")
    b.touch("touchStart", throttle + [(wheel[0], wheel[1], 2)])
    # A short drag to the right along the rim: a gentle right turn, short of the river that
    # runs beside the start (a run into it fails the level).
    for step in range(1, 6):
        b.touch("touchMove", throttle + [(wheel[0] + 4 * step, wheel[1] + 0.5 * step, 2)])
        time.sleep(0.03)
    both = throttle + [(wheel[0] + 20, wheel[1] + 2.5, 2)]
    steered, turned = drive_for(1.0, both)
    fields = ok(b.drive({"cmd": "state"}), "state")["fields"]
    clock = ok(b.drive({"cmd": "time"}), "time")
    log(f"level failed: {fields['isLevelFail']}, paused: {fields['pauseCheck']}, "
        f"time scale {clock['timeScale']}")
    if clock["timeScale"] == 0:
        if shots:
            b.screenshot(os.path.join(shots, "web-level1-stopped.png"))
        for line in ok(b.drive({"cmd": "log", "since": 0}), "log")["lines"][-8:]:
            log(f"game log: {line}")
    check(clock["timeScale"] > 0, "the game stopped while driving (a failure panel or pause)")
    if shots:
        b.screenshot(os.path.join(shots, "web-level1.png"))
    b.touch("touchEnd", [])
    check_render_scale(b)

    log(f"one finger on the pedal: {straight:.1f} m driven, turned {straight_turn:.1f} degrees; "
        f"then both fingers: {steered:.1f} m driven, turned {turned:.1f} degrees")
    check(straight > 1.0, "the vehicle did not move with the throttle held")
    check(steered > 1.5, "the vehicle stopped when the second finger steered")
    check(turned > straight_turn + 5.0,
          "the vehicle did not turn with the wheel dragged while the pedal was held")

    # Progress: finish the level the way the game does, then reload the page.
    manager = ok(b.drive({"cmd": "find", "component": "GamePlayManager"}), "find the manager")["paths"][0]
    ok(b.drive({"cmd": "call", "path": manager, "component": "GamePlayManager",
                "method": "LevelComplete"}), "complete level 1")
    ok(b.drive({"cmd": "frames", "n": 5}), "frames")
    before = disk_prefs(b)
    log(f"saved before the reload: unlockedLevels {before.get('unlockedLevels')}, "
        f"currency {before.get('currency')}, privacy {before.get('privacy')}")
    b.wait_for("!window.mudlark.saving()", 30, "the save to reach the browser's storage")
    b.reload()
    time.sleep(1)
    after = disk_prefs(b)
    panel = ok(b.drive({"cmd": "object", "path": "Canvas/PrivacyPanel"}), "privacy panel")
    log(f"after the reload: unlockedLevels {after.get('unlockedLevels')}, currency "
        f"{after.get('currency')}, privacy {after.get('privacy')}, privacy notice on show: "
        f"{panel['activeInHierarchy']}")
    check(not panel["activeInHierarchy"], "the privacy panel shows after the reload")
    check(after.get("unlockedLevels") == before.get("unlockedLevels") and
          int(after.get("unlockedLevels") or 0) >= 2, "the unlocked level was lost in the reload")
    check(after.get("currency") == before.get("currency"), "the coins were lost in the reload")

    # Offline: the service worker has the whole build; with the server gone the game still starts.
    b.wait_for("navigator.serviceWorker.controller !== null && caches.keys().then(k => "
               "k.some(n => n.startsWith('mudlark-')))", 60, "the offline copy")
    server.close()
    ms = b.reload()
    offline = disk_prefs(b)
    log(f"with the server stopped the page started from its offline copy, first frame in {ms:.0f} ms, "
        f"unlockedLevels {offline.get('unlockedLevels')}")
    check(offline.get("unlockedLevels") == before.get("unlockedLevels"), "the offline start lost the progress")

    # Links open a new tab (the page's own window.open, recorded here instead of opened).
    b.eval("window.mudlarkOpened = []; window.open = function (u, t, f) { mudlarkOpened.push([u, t, f]); return null; }")
    wait_active(b, "Canvas/PrivacyLink", 20)
    tap(b, "Canvas/PrivacyLink")
    wait_active(b, "Canvas/PrivacyPanel/Card/Website", 10)
    tap(b, "Canvas/PrivacyPanel/Card/Website")
    opened = b.wait_for("window.mudlarkOpened.length && window.mudlarkOpened", 10, "the privacy page to open")
    log(f"'Read the privacy policy' opened {opened[0][0]} in a new tab ({opened[0][1]}, {opened[0][2]})")
    check(opened[0][1] == "_blank" and opened[0][0].startswith("https://"), "the privacy page did not open in a new tab")

    # A damaged store in the browser: set aside with one clear line, the game starts from defaults.
    b.eval("FS.writeFile('/data/mudlark/prefs.db', 'this is not a database, it is a test of one'); Module.mudPersist()")
    b.wait_for("!window.mudlark.saving()", 30, "the damaged file to reach the browser's storage")
    b.console.clear()
    b.reload()
    files = b.eval("FS.readdir('/data/mudlark')")
    damaged = [line for line in b.console if "is damaged" in line]
    fresh = disk_prefs(b)
    panel = ok(b.drive({"cmd": "object", "path": "Canvas/PrivacyPanel"}), "privacy panel")
    log(f"after a damaged store: {damaged[:1]}; files {sorted(f for f in files if f not in ('.', '..'))}; "
        f"privacy notice on show: {panel['activeInHierarchy']}")
    check(len(damaged) == 1, "a damaged store did not give exactly one clear line in the console")
    check(any(".damaged-" in f for f in files), "the damaged store was not kept aside")
    check(panel["activeInHierarchy"] and "unlockedLevels" not in fresh,
          "the game did not start from defaults after a damaged store")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    site = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    chromium = find_chromium()
    if not chromium:
        log("SKIPPED: no Chromium found (set MUD_CHROMIUM or install chromium)")
        return 0
    with Server(site) as server, Browser(chromium) as b:
        try:
            play(b, server, shots)
        except (Failure, TimeoutError) as e:
            log(f"FAILED: {e}")
            for line in b.console[-20:]:
                log(f"console: {line}")
            return 1
    log("the touch test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
