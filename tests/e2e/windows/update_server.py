#!/usr/bin/env python3
"""A local update server for the Windows end-to-end run: /api/pellio/check offers VERSION with the
installer's SHA-256, /api/pellio/download hands the installer out. Listens on 127.0.0.1 only and
logs each request to stdout.

Usage: update_server.py PORT VERSION INSTALLER
"""
import hashlib
import http.server
import json
import os
import sys

port, version, installer = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with open(installer, "rb") as f:
    body = f.read()
digest = hashlib.sha256(body).hexdigest()
name = os.path.basename(installer)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/api/pellio/check"):
            answer = json.dumps({
                "version": version,
                "download_url": f"http://127.0.0.1:{port}/api/pellio/download",
                "sha256": digest,
                "size_bytes": len(body),
            }).encode()
            self.send(200, "application/json", answer)
        elif self.path.startswith("/api/pellio/download"):
            self.send(200, "application/octet-stream", body,
                      {"Content-Disposition": f'attachment; filename="{name}"'})
        else:
            self.send(404, "text/plain", b"not found")

    def send(self, status, kind, payload, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(payload)))
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(payload)

    def log_message(self, fmt, *args):
        print("update server:", fmt % args, flush=True)


http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
