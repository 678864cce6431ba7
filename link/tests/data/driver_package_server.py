#!/usr/bin/python3
"""A driver package server for the driver preparation tests, on 127.0.0.1 only.

  driver_package_server.py --installer EXE --cert PEM --key KEY --ready-file F --stop-file S

Serves over https (the certificate given, for "localhost") and plain http,
each on a free port:
  /good.zip            a package whose installer is EXE (with a link entry)
  /tampered.zip        the good package with one byte changed
  /slip.zip            a package with an entry that climbs out of the folder
  /big.zip             announces a body of 2 GiB
  /redirect-https      302 to https://localhost:<https>/good.zip
  /redirect-http       302 to http://127.0.0.1:<http>/good.zip
  anything else        404
When both listen it writes one JSON line to the ready file: the ports and the
SHA-256 of each package. It runs until the stop file exists (at most 120 s).
"""
import argparse
import hashlib
import http.server
import io
import json
import os
import ssl
import threading
import time
import zipfile


def package(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, kind in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.create_system = 3
            if kind == "dir":
                info.external_attr = (0o40755 << 16) | 0x10
            elif kind == "link":
                info.external_attr = 0o120777 << 16
            else:
                info.external_attr = 0o100755 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    return out.getvalue()


def packages(installer):
    exe = open(installer, "rb").read()
    good = package([
        ("Drivers/", b"", "dir"),
        ("Drivers/readme.txt", b"MongoosePro JLR driver package for the tests\n", "file"),
        ("Drivers/x86/MongoosePro_JLR_Setup.exe", exe, "file"),
        ("Drivers/x86/uninstall.exe", exe, "file"),
        ("Drivers/x86/system32", b"C:/Windows/System32", "link"),
    ])
    tampered = bytearray(good)
    at = tampered.find(b"MongoosePro JLR driver package")
    tampered[at] ^= 0x20
    slip = package([
        ("readme.txt", b"first\n", "file"),
        ("../../evil_setup.exe", exe, "file"),
        ("setup.exe", exe, "file"),
    ])
    return {"good.zip": good, "tampered.zip": bytes(tampered), "slip.zip": slip}


def handler(pkgs, ports):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send(self, status, body=b"", headers=()):
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            name = self.path.lstrip("/")
            if name in pkgs:
                self.send(200, pkgs[name], [("Content-Type", "application/zip")])
            elif name == "big.zip":
                self.send_response(200)
                self.send_header("Content-Length", str(2 << 30))
                self.send_header("Connection", "close")
                self.end_headers()
                try:
                    for _ in range(16):
                        self.wfile.write(b"\0" * 65536)
                except OSError:
                    pass
                self.close_connection = True
            elif name == "redirect-https":
                self.send(302, b"moved", [("Location", "https://localhost:%d/good.zip" % ports["https"])])
            elif name == "redirect-http":
                self.send(302, b"moved", [("Location", "http://127.0.0.1:%d/good.zip" % ports["http"])])
            else:
                self.send(404, b"not here")

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--installer", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--ready-file", required=True)
    ap.add_argument("--stop-file", required=True)
    a = ap.parse_args()
    pkgs = packages(a.installer)
    ports = {}
    h = handler(pkgs, ports)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), h)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(a.cert, a.key)
    secure.socket = ctx.wrap_socket(secure.socket, server_side=True)
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), h)
    ports["https"] = secure.server_address[1]
    ports["http"] = plain.server_address[1]
    for s in (secure, plain):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    ready = {"https": ports["https"], "http": ports["http"],
             "sha256": {n: hashlib.sha256(b).hexdigest() for n, b in pkgs.items()}}
    tmp = a.ready_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(json.dumps(ready) + "\n")
    os.replace(tmp, a.ready_file)
    deadline = time.monotonic() + 120
    while not os.path.exists(a.stop_file) and time.monotonic() < deadline:
        time.sleep(0.1)
    secure.shutdown()
    plain.shutdown()


if __name__ == "__main__":
    main()
