#!/usr/bin/env python3
"""The peers of the browser test, on 127.0.0.1 only: the report web service
(HTTPS with the test certificate; stores each multipart upload) and the web
page's own origin (serves the page, stores what the page reports back).
Writes {"upload": port, "page": port} to the ports file once both listen."""
import json, ssl, sys, threading, os
from http.server import HTTPServer, BaseHTTPRequestHandler

out_dir, ports_file, cert, key, page = sys.argv[1:6]

class Upload(BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        n = len([f for f in os.listdir(out_dir) if f.startswith("upload_")])
        with open(os.path.join(out_dir, "upload_%d.bin" % n), "wb") as f:
            f.write(body)
        with open(os.path.join(out_dir, "upload_%d.headers.json" % n), "w") as f:
            json.dump({"content_type": self.headers.get("Content-Type", ""),
                       "has_bearer": self.headers.get("Authorization", "").startswith("Bearer ")}, f)
        reply = json.dumps({"report_id": "E2E-%d" % n, "report_url": "https://localhost/r/E2E-%d" % n}).encode()
        self.send_response(201)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *a): pass

class Page(BaseHTTPRequestHandler):
    def do_GET(self):
        text = open(page, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(os.path.join(out_dir, "page_result.json"), "wb") as f:
            f.write(body)
        self.send_response(204)
        self.end_headers()
    def log_message(self, *a): pass

upload = HTTPServer(("127.0.0.1", 0), Upload)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.minimum_version = ssl.TLSVersion.TLSv1_2
ctx.load_cert_chain(cert, key)
upload.socket = ctx.wrap_socket(upload.socket, server_side=True)
pagesrv = HTTPServer(("127.0.0.1", 0), Page)
for s in (upload, pagesrv):
    threading.Thread(target=s.serve_forever, daemon=True).start()
with open(ports_file + ".tmp", "w") as f:
    json.dump({"upload": upload.server_address[1], "page": pagesrv.server_address[1]}, f)
os.rename(ports_file + ".tmp", ports_file)
threading.Event().wait()
