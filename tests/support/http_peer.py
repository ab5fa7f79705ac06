#!/usr/bin/env python3
"""Stand-in HTTP and HTTPS peer on 127.0.0.1 for the HTTP client's tests.

    http_peer.py [--names NAME,NAME...] [--] COMMAND...

Starts the peer on ephemeral ports (plain HTTP, HTTPS with a test CA made by the openssl CLI,
and a control port), runs COMMAND with PINNACOVE_HTTP_PEER set to
"control=P;http=P;https=P;silent=P;ca=FILE;other_ca=FILE" and exits with its exit code. The
silent port accepts connections and never says anything (a TLS handshake there never ends).

Tests script routes through the control port:
    POST /route    {"path": "/p", ...script...}   one route (replaces the same path)
    POST /reset                                    no routes, empty request log
    GET  /log                                      every request so far as JSON
The certificate names peer.test, mirror.test and 127.0.0.1 (not other.test), and the extra host
names given with --names (tests that map real host names to the peer).
A script holds: status (200), reason, headers ([[name, value], ...] in order, repeats kept),
body (text, each character one byte), body_base64 (bytes) or body_size (that many "a"), chunked (true/false),
chunk_size, content_length (a declared length that may lie), stall_ms (after the head),
trickle_bytes and trickle_ms (the body in small pieces with pauses), abort_after (close the
connection after that many body bytes), require_cookie (a "name=value" the request's Cookie
header must hold, else the answer is 403).

A second plain HTTP listener on 127.0.0.2 ("private" in the variable) answers the same routes;
log entries name the address that received them ("local").
"""
import base64
import http.server
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time

ROUTES = {}
LOG = []
LOCK = threading.Lock()


class PeerHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # the head and the body go out as separate writes

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError, OSError):
            self.close_connection = True

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
            "tls": isinstance(self.connection, ssl.SSLSocket),
            "local": self.connection.getsockname()[0],
        }
        with LOCK:
            LOG.append(entry)

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self._record(body)
        path = self.path.split("?", 1)[0]
        with LOCK:
            script = ROUTES.get(path)
        if script is None:
            script = {"status": 404, "body": "no route"}
        wanted = script.get("require_cookie")
        if wanted:
            cookies = [c.strip() for c in (self.headers.get("Cookie") or "").split(";")]
            if wanted not in cookies:
                script = {"status": 403, "body": "no cookie"}
        self._answer(script)

    do_GET = _serve
    do_POST = _serve
    do_HEAD = _serve

    def _answer(self, s):
        status = int(s.get("status", 200))
        reason = s.get("reason", self.responses.get(status, ("Status",))[0])
        if "body_size" in s:
            body = b"a" * int(s["body_size"])
        elif "body_base64" in s:
            body = base64.b64decode(s["body_base64"])
        else:
            body = s.get("body", "").encode("latin-1")
        chunked = bool(s.get("chunked", False))
        head = ["HTTP/1.1 %d %s" % (status, reason)]
        for name, value in s.get("headers", []):
            head.append("%s: %s" % (name, value))
        if chunked:
            head.append("Transfer-Encoding: chunked")
        elif "content_length" in s:
            head.append("Content-Length: %d" % int(s["content_length"]))
        elif status not in (204, 304):
            head.append("Content-Length: %d" % len(body))
        lying = "content_length" in s and int(s["content_length"]) != len(body)
        if lying or "abort_after" in s:
            head.append("Connection: close")
            self.close_connection = True
        raw_head = ("\r\n".join(head) + "\r\n\r\n").encode("latin-1")
        self.wfile.write(raw_head)
        self.wfile.flush()
        if self.command == "HEAD" or status in (204, 304):
            return
        if s.get("stall_ms"):
            time.sleep(int(s["stall_ms"]) / 1000)
        if "abort_after" in s:
            body = body[: int(s["abort_after"])]
        piece = int(s.get("trickle_bytes") or s.get("chunk_size") or 65536)
        pause = int(s.get("trickle_ms", 0)) / 1000
        for at in range(0, len(body), piece):
            part = body[at : at + piece]
            if chunked:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            else:
                self.wfile.write(part)
            self.wfile.flush()
            if pause:
                time.sleep(pause)
        if "abort_after" in s:
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def _reply(self, payload):
        data = json.dumps(payload).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = json.loads(self.rfile.read(length) or b"{}")
        with LOCK:
            if self.path == "/route":
                ROUTES[body["path"]] = body
            elif self.path == "/reset":
                ROUTES.clear()
                LOG.clear()
        self._reply({"ok": True})

    def do_GET(self):
        with LOCK:
            entries = list(LOG)
        self._reply(entries)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128  # clients that open many connections at once


class TlsServer(Server):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake happens in the handler's thread, on its first read.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address


def hold_silent_connections(listener):
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder, extra_names):
    for ca in ("ca", "other_ca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem",
                "-days", "2", "-subj", "/CN=Pinnacove test " + ca, "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        names = "".join(",DNS:" + name for name in extra_names)
        ext.write("subjectAltName=DNS:peer.test,DNS:mirror.test" + names + ",IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=peer.test", cwd=folder)
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext", cwd=folder)


def main():
    command = sys.argv[1:]
    extra_names = []
    if len(command) >= 2 and command[0] == "--names":
        extra_names = [name for name in command[1].split(",") if name]
        command = command[2:]
    if command and command[0] == "--":
        command = command[1:]
    with tempfile.TemporaryDirectory(prefix="pinnacove-http-peer-") as folder:
        make_certificates(folder, extra_names)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        servers = [
            Server(("127.0.0.1", 0), ControlHandler),
            Server(("127.0.0.1", 0), PeerHandler),
            TlsServer(("127.0.0.1", 0), PeerHandler, context),
            Server(("127.0.0.2", 0), PeerHandler),
        ]
        for server in servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()
        silent = socket.create_server(("127.0.0.1", 0))
        threading.Thread(target=hold_silent_connections, args=(silent,), daemon=True).start()
        ports = [server.server_address[1] for server in servers]
        env = dict(os.environ)
        env["PINNACOVE_HTTP_PEER"] = "control=%d;http=%d;https=%d;silent=%d;private=%d;ca=%s;other_ca=%s" % (
            ports[0], ports[1], ports[2], silent.getsockname()[1], ports[3], os.path.join(folder, "ca.pem"),
            os.path.join(folder, "other_ca.pem"))
        if not command:
            print(env["PINNACOVE_HTTP_PEER"], flush=True)
            try:
                threading.Event().wait()
            except KeyboardInterrupt:  # how its user ends it; the folder is removed on the way out
                return
        code = subprocess.call(command, env=env)
        for server in servers:
            server.shutdown()
        sys.exit(code)


if __name__ == "__main__":
    main()
