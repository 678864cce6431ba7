#!/usr/bin/env python3
"""Clients that hold the agent's connections, and one that asks /health.

  trickle_clients.py PORT [CLIENTS] [SECONDS]

CLIENTS (40) clients send one byte a second for SECONDS (60): half after a
whole request and its reply, half inside a request header that never ends;
each starts again when the agent lets it go. Meanwhile another client asks
GET /health twice a second. Prints what it saw and fails (exit 1) when any
/health went unanswered or took a second or more. Loopback only.
"""
import socket
import sys
import threading
import time

port = int(sys.argv[1])
clients = int(sys.argv[2]) if len(sys.argv) > 2 else 40
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
request = f"GET /health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
stop = threading.Event()
lock = threading.Lock()
let_go = [0]


def trickler(after_reply):
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            time.sleep(0.1)
            continue
        try:
            s.sendall(request if after_reply else request[:12])
            while not stop.wait(1.0):
                s.sendall(b"x")
        except OSError:
            with lock:
                let_go[0] += 1
        finally:
            s.close()


def health():
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            s.settimeout(30)
            s.sendall(request)
            data = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
    except OSError:
        return None, time.monotonic() - start
    return data.split(b"\r\n", 1)[0].decode(errors="replace"), time.monotonic() - start


threads = [threading.Thread(target=trickler, args=(i % 2 == 0,), daemon=True) for i in range(clients)]
for t in threads:
    t.start()
end = time.monotonic() + seconds
times, failures = [], 0
while time.monotonic() < end:
    status, took = health()
    if status != "HTTP/1.1 200 OK":
        failures += 1
    else:
        times.append(took)
    time.sleep(0.5)
stop.set()
for t in threads:
    t.join(10)
slow = sum(1 for t in times if t >= 1.0)
print(f"{clients} trickling clients for {seconds:.0f} s; connections the agent let go: {let_go[0]}")
print(f"/health: {len(times)} answered, {failures} unanswered, slowest {max(times, default=0) * 1000:.0f} ms, "
      f"{slow} took 1 s or more")
sys.exit(0 if failures == 0 and slow == 0 and times else 1)
