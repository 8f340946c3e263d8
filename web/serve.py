#!/usr/bin/env python3
"""Serves the page (build-web/), the program as application/wasm, nothing cached.

The page needs nothing else of its server (it runs on one thread, so it asks for no cross-origin
isolation). --tls serves HTTPS with a self-signed certificate made on first use.

    web/serve.py [--host 127.0.0.1] [--port 8080] [--tls] [DIR]
"""
import argparse
import functools
import http.server
import os
import ssl
import subprocess
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("MERVOLA_SERVE_LOG"):
            super().log_message(fmt, *args)


def certificate(folder):
    os.makedirs(folder, exist_ok=True)
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    if not os.path.exists(cert):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "365",
                        "-subj", "/CN=mervola-local", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
    return cert, key


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=8080)
    p.add_argument("--tls", action="store_true", help="HTTPS with a self-signed certificate")
    p.add_argument("dir", nargs="?", default=os.path.join(os.path.dirname(__file__), "..",
                                                          "build-web"))
    a = p.parse_args()
    root = os.path.abspath(a.dir)
    if not os.path.exists(os.path.join(root, "index.html")):
        sys.exit(f"serve: no page in {root} (make web builds it)")
    server = http.server.ThreadingHTTPServer((a.host, a.port),
                                             functools.partial(Handler, directory=root))
    scheme = "http"
    if a.tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(*certificate(os.path.join(root, "..", ".cache", "serve-tls")))
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    print(f"serving {root} on {scheme}://{a.host}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


main()
