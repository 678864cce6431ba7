#!/usr/bin/python3
"""A real SMTP server for the mail tests, on 127.0.0.1 only.

  smtp_test_server.py certs DIR      makes a test CA, a "localhost" certificate,
                                     one for another name, and one of an untrusted CA
  smtp_test_server.py serve ...      a STARTTLS listener and an implicit-TLS listener
                                     on free ports (with --slow-greeting the STARTTLS
                                     one only trickles its greeting); prints "ready <starttls> <tls>" and
                                     runs until its standard input closes
                                     (or, with --ready-file, writes that line there and
                                     runs until --stop-file exists)

Each accepted message is stored as DIR/<n>.eml, parsed with the email package
into DIR/<n>.json, its first attachment's bytes in DIR/<n>.attachment.
"""
import argparse
import asyncio
import base64
import email
import email.header
import email.policy
import json
import os
import ssl
import subprocess
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certs(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    for ca in ("ca", "rogue_ca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN=Tarnwick test {ca}",
                "-keyout", p(ca + ".key"), "-out", p(ca + ".pem"),
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, host, ca in (("localhost", "localhost", "ca"), ("wrongname", "mail.other.example", "ca"),
                           ("untrusted", "localhost", "rogue_ca")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={host}", "-keyout", p(name + ".key"),
                "-out", p(name + ".csr"))
        with open(p(name + ".ext"), "w") as f:
            f.write(f"subjectAltName=DNS:{host}\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
        openssl("x509", "-req", "-in", p(name + ".csr"), "-CA", p(ca + ".pem"), "-CAkey", p(ca + ".key"),
                "-CAcreateserial", "-days", "2", "-extfile", p(name + ".ext"), "-out", p(name + ".pem"))


class Handler:
    count = 0  # shared by both listeners

    def __init__(self, args, listener):
        self.args = args
        self.listener = listener

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.args.no_8bitmime:
            responses = [r for r in responses if "8BITMIME" not in r]
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.args.hang:
            await asyncio.Event().wait()  # never answers
        if self.args.echo_login:
            # A server that repeats the login it took, as sent and as typed.
            plain = b"\0" + self.args.user.encode() + b"\0" + self.args.password.encode()
            return "550 5.7.1 %s is %s: not allowed" % (base64.b64encode(plain).decode(), self.args.password)
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        base = os.path.join(self.args.out, str(Handler.count))
        raw = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        summary = {
            "mail_from": envelope.mail_from,
            "mail_options": envelope.mail_options,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None,
            "listener": self.listener,
            "tls": self.listener == "implicit" or session.ssl is not None,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(email.header.make_header(email.header.decode_header(msg["Subject"]))),
            "text": None,
            "text_encoding": None,
            "attachment_name": None,
        }
        for part in msg.walk():
            if part.get_content_maintype() == "multipart":
                continue
            if part.get_content_disposition() == "attachment":
                if summary["attachment_name"] is None:
                    summary["attachment_name"] = part.get_filename()
                    with open(base + ".attachment", "wb") as f:
                        f.write(part.get_payload(decode=True))
            elif part.get_content_type() == "text/plain" and summary["text"] is None:
                summary["text"] = part.get_content()
                summary["text_encoding"] = part.get("Content-Transfer-Encoding")
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted"

    async def handle_QUIT(self, server, session, envelope):
        return "554 Closing in error" if self.args.quit_fail else "221 Bye"


def authenticator_for(args):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return check


async def slow_submission(reader, writer, every):
    # A greeting one byte at a time, its line never ended; nothing at all when every is 0.
    try:
        while every > 0:
            for b in b"220 localhost ESMTP slow":
                writer.write(bytes([b]))
                await writer.drain()
                await asyncio.sleep(every)
        await reader.read()  # until the client goes
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def serve(args):
    # The implicit-TLS listener logs in without STARTTLS on purpose.
    warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
    os.makedirs(args.out, exist_ok=True)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
    loop = asyncio.get_running_loop()
    common = dict(auth_required=True, authenticator=authenticator_for(args), auth_exclude_mechanism=["LOGIN"])
    if args.slow_greeting is not None:
        submission = await asyncio.start_server(lambda r, w: slow_submission(r, w, args.slow_greeting), "127.0.0.1", 0)
    else:
        submission = await loop.create_server(
            lambda: SMTP(Handler(args, "starttls"), hostname="localhost", tls_context=None if args.no_starttls else ctx,
                         require_starttls=not args.no_starttls, **common),
            "127.0.0.1", 0)
    # The implicit listener is TLS from the first byte, which aiosmtpd does not see by itself.
    implicit = await loop.create_server(
        lambda: SMTP(Handler(args, "implicit"), hostname="localhost", auth_require_tls=False, **common), "127.0.0.1", 0, ssl=ctx)
    ports = [s.sockets[0].getsockname()[1] for s in (submission, implicit)]
    ready = "ready %d %d\n" % tuple(ports)
    if args.ready_file:
        # A Windows test under wine cannot read our output: it watches for this file.
        with open(args.ready_file + ".tmp", "w") as f:
            f.write(ready)
        os.replace(args.ready_file + ".tmp", args.ready_file)
        deadline = loop.time() + args.max_life
        # Also ends once the test's folder is gone, should the stop file come too late to be seen.
        while not os.path.exists(args.stop_file) and os.path.isdir(args.out) and loop.time() < deadline:
            await asyncio.sleep(0.1)
    else:
        print(ready, end="", flush=True)
        await loop.run_in_executor(None, sys.stdin.read)  # until the test closes our input
    submission.close()
    implicit.close()


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="cmd", required=True)
    c = sub.add_parser("certs")
    c.add_argument("folder")
    s = sub.add_parser("serve")
    s.add_argument("--cert", required=True)
    s.add_argument("--key", required=True)
    s.add_argument("--out", required=True)
    s.add_argument("--user", required=True)
    s.add_argument("--password", required=True)
    s.add_argument("--no-starttls", action="store_true")
    s.add_argument("--no-8bitmime", action="store_true")
    s.add_argument("--hang", action="store_true")
    s.add_argument("--quit-fail", action="store_true")
    s.add_argument("--echo-login", action="store_true")
    # The STARTTLS listener sends its greeting one byte every this many seconds (0: says nothing).
    s.add_argument("--slow-greeting", type=float)
    s.add_argument("--ready-file")
    s.add_argument("--stop-file")
    s.add_argument("--max-life", type=float, default=300)
    args = parser.parse_args()
    if args.cmd == "certs":
        make_certs(args.folder)
    else:
        asyncio.run(serve(args))


if __name__ == "__main__":
    main()
