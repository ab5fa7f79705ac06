#!/usr/bin/env python3
"""Stand-in model provider on 127.0.0.1 for the assistant's tests.

    model_peer.py [--] COMMAND...

Starts the provider, a control port and a silent port (accepts connections, never answers),
runs COMMAND with PINNACOVE_MODEL_PEER set to "control=P;http=P;silent=P" and exits with its
exit code. Without COMMAND it prints that value and serves until killed.

The provider answers POSTs to the three wire protocols' paths: any path ending in
"responses", "chat/completions" or "messages". Paths ending in "messages" check the headers
x-api-key and anthropic-version ("2023-06-01"); the others check Authorization ("Bearer "
and the key). A wrong key gets 401. Every request is logged with its method, path, headers
and raw body bytes.

Control:
    POST /key     {"key": "..."}                       the accepted API key ("sk-test" at start)
    POST /script  {"model": "m", "replies": [R, ...]}  request i for model m gets replies[i]
                                                       (the last one again once they run out)
    POST /reset                                        no scripts, empty log, key "sk-test"
    GET  /log                                          every request so far as JSON
A reply R holds: status (200), body (text, for a plain answer with a length), headers
([[name, value], ...]), head_delay_ms (before the head; "forever" holds the connection
until the client leaves), chunks (the streamed body: texts, or {"text"|"b64", "delay_ms", "repeat"},
"repeat" sending that chunk so many times, for long answers),
keepalive_ms (comment frames every 100 ms for that long, before the chunks), then after the
chunks one of: end (default), abort (close without ending the body) or hold_ms (keep the
connection open that long, "forever" until the client leaves).
An unknown model answers 404.
"""
import base64
import http.server
import json
import os
import socket
import socketserver
import subprocess
import sys
import threading
import time

LOCK = threading.Lock()
STATE = {"key": "sk-test", "scripts": {}, "counts": {}, "log": []}


def forever(conn):
    """Waits until the client closes the connection."""
    conn.settimeout(0.05)
    while True:
        try:
            if conn.recv(1) == b"":
                return
        except socket.timeout:
            continue
        except OSError:
            return


def wait(conn, value):
    if value == "forever":
        forever(conn)
    elif value:
        time.sleep(int(value) / 1000)


class ProviderHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, OSError):
            self.close_connection = True

    def _plain(self, status, text):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()

    def do_GET(self):
        self._plain(405, '{"error":{"message":"POST only"}}')

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with LOCK:
            STATE["log"].append({
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": base64.b64encode(body).decode("ascii"),
            })
            key = STATE["key"]
        path = self.path.split("?", 1)[0]
        if path.endswith("messages"):
            allowed = self.headers.get("x-api-key") == key and self.headers.get("anthropic-version") == "2023-06-01"
        elif path.endswith("responses") or path.endswith("chat/completions"):
            allowed = self.headers.get("Authorization") == "Bearer " + key
        else:
            return self._plain(404, '{"error":{"message":"no such endpoint"}}')
        if not allowed:
            return self._plain(401, '{"error":{"message":"invalid api key"}}')
        try:
            model = json.loads(body or b"{}").get("model", "")
        except ValueError:
            model = ""
        with LOCK:
            replies = STATE["scripts"].get(model)
            index = STATE["counts"].get(model, 0)
            STATE["counts"][model] = index + 1
        if not replies:
            return self._plain(404, '{"error":{"message":"no script for this model"}}')
        self._reply(replies[min(index, len(replies) - 1)])

    def _chunk(self, data):
        if data:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            self.wfile.flush()

    def _reply(self, r):
        wait(self.connection, r.get("head_delay_ms"))
        status = int(r.get("status", 200))
        streamed = "chunks" in r or "keepalive_ms" in r
        head = ["HTTP/1.1 %d %s" % (status, self.responses.get(status, ("Status",))[0])]
        for name, value in r.get("headers", []):
            head.append("%s: %s" % (name, value))
        if streamed:
            head.append("Content-Type: text/event-stream")
            head.append("Transfer-Encoding: chunked")
        else:
            data = r.get("body", "").encode("utf-8")
            head.append("Content-Type: application/json")
            head.append("Content-Length: %d" % len(data))
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        self.wfile.flush()
        if not streamed:
            self.wfile.write(data)
            self.wfile.flush()
            return
        if r.get("keepalive_ms"):
            until = time.monotonic() + int(r["keepalive_ms"]) / 1000
            while time.monotonic() < until:
                self._chunk(b": keepalive\n\n")
                time.sleep(0.1)
        for item in r.get("chunks", []):
            if isinstance(item, str):
                item = {"text": item}
            wait(self.connection, item.get("delay_ms"))
            data = base64.b64decode(item["b64"]) if "b64" in item else item.get("text", "").encode("utf-8")
            for _ in range(int(item.get("repeat", 1))):
                self._chunk(data)
        if r.get("abort"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if r.get("hold_ms"):
            wait(self.connection, r["hold_ms"])
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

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
            if self.path == "/script":
                STATE["scripts"][body["model"]] = body["replies"]
                STATE["counts"][body["model"]] = 0
            elif self.path == "/key":
                STATE["key"] = body["key"]
            elif self.path == "/reset":
                STATE.update({"key": "sk-test", "scripts": {}, "counts": {}, "log": []})
        self._reply({"ok": True})

    def do_GET(self):
        with LOCK:
            entries = list(STATE["log"])
        self._reply(entries)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def hold_silent_connections(listener):
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def main():
    command = sys.argv[1:]
    if command and command[0] == "--":
        command = command[1:]
    control = Server(("127.0.0.1", 0), ControlHandler)
    provider = Server(("127.0.0.1", 0), ProviderHandler)
    for server in (control, provider):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    silent = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=hold_silent_connections, args=(silent,), daemon=True).start()
    value = "control=%d;http=%d;silent=%d" % (control.server_address[1], provider.server_address[1],
                                              silent.getsockname()[1])
    if not command:
        print(value, flush=True)
        threading.Event().wait()
    env = dict(os.environ)
    env["PINNACOVE_MODEL_PEER"] = value
    code = subprocess.call(command, env=env)
    control.shutdown()
    provider.shutdown()
    sys.exit(code)


if __name__ == "__main__":
    main()
