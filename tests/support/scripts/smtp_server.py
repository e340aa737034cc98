"""SMTP server for tests, on 127.0.0.1.

Prints "READY <port>" once it listens, then serves until stdin closes or it
is killed. Each accepted message is saved as NNN.eml (the bytes received)
with NNN.json (envelope sender, recipients, login, whether TLS was on).
"""
import argparse
import asyncio
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            stem = os.path.join(self.folder, "%03d" % self.count)
        data = envelope.original_content or envelope.content
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(stem + ".eml.part", "wb") as f:
            f.write(data)
        login = getattr(session, "fixture_login", None)
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "login": login,
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
        }
        with open(stem + ".json", "w", encoding="utf-8") as f:
            json.dump(meta, f)
        os.replace(stem + ".eml.part", stem + ".eml")
        return "250 Message accepted"


def make_authenticator(mode, user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if mode == "accept" and isinstance(auth_data, LoginPassword):
            if auth_data.login.decode() == user and auth_data.password.decode() == password:
                session.fixture_login = user
                return AuthResult(success=True)
        # handled=False: the server answers 535 itself (handled=True would leave the client waiting).
        return AuthResult(success=False, handled=False)
    return authenticate


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth", choices=["none", "accept", "refuse"], default="none")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--outdir", required=True)
    p.add_argument("--port", type=int, default=0)
    a = p.parse_args()

    context = None
    if a.mode in ("starttls", "tls"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    kwargs = {}
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    if a.auth != "none":
        kwargs.update(authenticator=make_authenticator(a.auth, a.user, a.password),
                      auth_required=True,
                      auth_require_tls=(a.mode == "starttls"))
    saver = Saver(a.outdir)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return SMTP(saver, hostname="smtp.test", **kwargs)

    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=a.port, ssl=context if a.mode == "tls" else None))
    port = server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)

    def watch_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)
    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
