"""A real SMTP server on loopback for the mail tests.

Prints "PORT <n>" once it listens, writes every accepted message to <dir> as msg-<n>.eml and,
parsed by Python's email package, msg-<n>.json; ends when its standard input closes. Each MAIL
command adds a line to <dir>/attempts. The file <dir>/mode, read at each message, makes the
server misbehave at the end of DATA: "tempfail" answers 451, "refuse" 554, "drop" closes the
connection without a reply, "stall" never answers; anything else (or no file) accepts.
"""
import argparse
import asyncio
import base64
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
from email import policy
from email.parser import BytesParser


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--no-auth", action="store_true", help="offer no AUTH at all")
    p.add_argument("--reject-rcpt", action="append", default=[], help="refuse recipients with this prefix")
    p.add_argument("--reject-sender", action="append", default=[])
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--implicit-tls", action="store_true", help="TLS from the start instead of STARTTLS")
    return p.parse_args()


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        with open(os.path.join(self.args.dir, "attempts"), "a") as f:
            f.write(address + "\n")
        if any(address.startswith(p) for p in self.args.reject_sender):
            return "553 5.1.8 Sender refused"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if any(address.startswith(p) for p in self.args.reject_rcpt):
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    def mode(self):
        try:
            with open(os.path.join(self.args.dir, "mode")) as f:
                return f.read().strip()
        except OSError:
            return ""

    async def handle_DATA(self, server, session, envelope):
        mode = self.mode()
        if mode == "tempfail":
            return "451 4.3.0 Mailbox busy, try again later"
        if mode == "refuse":
            return "554 5.7.1 Message refused"
        if mode == "drop":
            server.transport.abort()
            return "421 4.3.0 never seen"
        if mode == "stall":
            await asyncio.sleep(3600)
            return "451 4.3.0 too late"
        self.count += 1
        raw = envelope.original_content or envelope.content
        msg = BytesParser(policy=policy.default).parsebytes(raw)
        body = msg.get_body(preferencelist=("plain",))
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "authenticated": bool(session.authenticated),
            "header_names": [k for k, _ in msg.raw_items()],
            "subject": str(msg["subject"]) if msg["subject"] is not None else None,
            "from": str(msg["from"]),
            "to": [str(a) for a in msg.get_all("to", [])],
            "cc": [str(a) for a in msg.get_all("cc", [])],
            "to_addresses": [a.addr_spec for h in msg.get_all("to", []) for a in h.addresses],
            "to_names": [a.display_name for h in msg.get_all("to", []) for a in h.addresses],
            "cc_addresses": [a.addr_spec for h in msg.get_all("cc", []) for a in h.addresses],
            "body": body.get_content() if body is not None else None,
            "defects": [type(d).__name__ for part in msg.walk() for d in part.defects],
            "attachments": [
                {
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
                }
                for part in msg.iter_attachments()
            ],
        }
        base = os.path.join(self.args.dir, "msg-%d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted"


def main():
    args = parse_args()
    handler = Handler(args)

    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(args.dir, "auth-attempts"), "a") as f:
            f.write(mechanism + "\n")
        ok = (isinstance(auth_data, LoginPassword) and args.user is not None
              and auth_data.login == args.user.encode() and auth_data.password == args.password.encode())
        return AuthResult(success=ok, handled=False)

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    def factory():
        return SMTP(handler, hostname="mail.test", decode_data=False,
                    authenticator=authenticator if args.user else None,
                    auth_require_tls=args.no_auth or (tls is not None and not args.implicit_tls),
                    tls_context=None if args.implicit_tls else tls)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, args.host, 0, ssl=tls if args.implicit_tls else None)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await loop.run_in_executor(None, sys.stdin.buffer.read)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
