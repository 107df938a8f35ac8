#!/usr/bin/env python3
"""Serves the browser build: scripts/web_serve.py DIR ADDRESS PORT.

A plain static server with the types browsers insist on (application/wasm for streaming
compilation) and no caching by the browser itself: the service worker keeps the offline copy.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):  # one quiet line per request on stderr
        sys.stderr.write("serve: %s\n" % (format % args))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: web_serve.py DIR ADDRESS PORT")
    directory, address, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    handler = functools.partial(Handler, directory=directory)
    with http.server.ThreadingHTTPServer((address, port), handler) as server:
        print(f"serve: http://{address}:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
