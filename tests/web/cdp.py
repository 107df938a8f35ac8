"""Headless Chromium driven through the DevTools protocol, and the served browser build.

Used by the browser tests and the browser benchmark: start the static server on a free port,
start Chromium with a new empty profile, open the page at a phone's size with touch on, drive
the game through window.mudlark.drive and touch the screen where a person would.
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_chromium():
    for name in (os.environ.get("MUD_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Server:
    """scripts/web_serve.py on 127.0.0.1 and a free port, for the life of the with-block."""

    def __init__(self, site):
        self.port = free_port()
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "scripts", "web_serve.py"), site, "127.0.0.1",
             str(self.port)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.proc.stdout.readline()  # the server's first line says it listens
        self.url = f"http://127.0.0.1:{self.port}/"

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Browser:
    """One headless Chromium with its own empty profile; the profile outlives reloads."""

    def __init__(self, chromium, profile=None):
        self.profile = profile or tempfile.mkdtemp(prefix="mudlark-chromium-")
        args = [chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-gpu-sandbox", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic",
                "--disable-features=Translate,MediaRouter", "--autoplay-policy=user-gesture-required",
                "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root otherwise
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.1)
        port = open(port_file).read().split()[0]
        targets = json.loads(self._http(port, "/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=120,
                                              suppress_origin=True)
        self.next_id = 0
        self.console = []
        self.send("Runtime.enable")
        self.send("Page.enable")

    @staticmethod
    def _http(port, path):
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=30) as r:
            return r.read().decode()

    def send(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("method") == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", "")))
                                for a in msg["params"]["args"])
                self.console.append(text)
            elif msg.get("method") == "Runtime.exceptionThrown":
                self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"])[:500])
            if msg.get("id") == my_id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})

    def phone(self, width=844, height=390, scale=2):
        """A landscape phone: CSS size, device pixel ratio, touch on."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=True,
                  screenOrientation={"type": "landscapePrimary", "angle": 90})
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def navigate(self, url):
        self.send("Page.navigate", url=url)

    def reload(self):
        """Reloads the page and waits for the new page's first frame."""
        self.eval("window.mudlarkOldPage = true")
        self.send("Page.reload", ignoreCache=False)
        return self.wait_for("!window.mudlarkOldPage && window.mudlark && window.mudlark.firstFrameMs",
                             90, "the reloaded game's first frame")

    def eval(self, expression):
        r = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def wait_for(self, expression, seconds=60, what=None):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                value = self.eval(expression)
            except RuntimeError:  # the page is navigating
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError(f"waited {seconds} s for {what or expression}; console: "
                           + " | ".join(self.console[-15:]))

    def wait_started(self, seconds=90):
        """Until the game's first frame is on screen; returns the ms from page load to it."""
        return self.wait_for("window.mudlark && window.mudlark.firstFrameMs", seconds,
                             "the game's first frame")

    def drive(self, command):
        """One driver command (a dict); returns the answer (a dict)."""
        line = json.dumps(command)
        return json.loads(self.eval(f"window.mudlark.drive({json.dumps(line)})"))

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(x, y, id), ...] in CSS pixels."""
        tps = [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
               for (x, y, i) in points]
        self.send("Input.dispatchTouchEvent", type=kind, touchPoints=tps)

    def tap(self, x, y):
        self.touch("touchStart", [(x, y, 0)])
        time.sleep(0.05)
        self.touch("touchEnd", [])

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        finally:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
