#!/usr/bin/env python3
"""A stand-in for the boothline service's now-playing endpoint, for demos and end-to-end tests.

Serves GET and POST /api/now-playing on 127.0.0.1. A request whose "Authorization: Bearer KEY"
names a key given with --key gets 200 and {"ok":true,"name":...,"page":...} (a POST also gets
"saved", the number of tracks it carried, and "requestsPlayed"); any other key gets 401.

Scripted replies (from --script FILE, or posted to /_control/script) are used first, one per
request to the endpoint, in order; then the normal answers resume. One step per line of the
file; blank lines and lines starting with # are skipped. A step is a status code (500), the word
"ok" (the normal answer), or a JSON object with any of:
  "status": 503        answer with this status (without it: the normal answer, after "delay")
  "reason": "Busy"     the phrase after the status code (default: the standard one)
  "body": "<html>"     the body, exactly (default for a scripted status: {"ok":false,...})
  "bodySize": 70000    a JSON object padded to this many bytes
  "delay": 2.5         seconds to wait before answering
  "redirect": "/x"     a Location header (status 302 unless given)
  "drop": true         close the connection without answering
  "headers": {...}     more headers
  "requestsPlayed": 3  this reply's count
  "method": "POST"     wait for a request with this method; others get the normal answer
  "carrying": "Title"  wait for a post that carries a track of this title; others get the
                       normal answer
  "for": 60            answer every such request with this step for 60 s from the first one
                       it answered (an outage), then go on with the next step
  "until": 1800000000  answer every such request with this step until this Unix time (an
                       outage at a set time), then go on with the next step; a step whose time
                       has passed is skipped

Every request (any path) is written to --record FILE as one JSON line, flushed at once:
  {"time":..., "method":"POST", "path":"/api/now-playing", "version":"HTTP/1.1",
   "headers":[["Host","127.0.0.1:8123"], ...], "body":"...", "bodyBase64":"...", "step":{}}
"step" is the scripted step that a GET or POST of the endpoint was answered with ({} for the
normal answer); other requests have none.
GET /_control/requests answers the same records as one JSON array. With "?more=N&wait=S" it
first waits, up to S seconds, until more than N requests to the endpoint are recorded.

The first line on standard output is "listening on 127.0.0.1:PORT". Stops on Ctrl+C or SIGTERM.
"""

import argparse
import base64
import http.server
import json
import signal
import sys
import threading
import time
import urllib.parse
from http import HTTPStatus

ENDPOINT = "/api/now-playing"


def parse_step(text):
    text = text.strip()
    if text == "ok":
        return {}
    value = json.loads(text)
    if isinstance(value, int):
        return {"status": value}
    if not isinstance(value, dict):
        raise ValueError("a step is a status code, \"ok\" or a JSON object: %r" % text)
    return value


def parse_script(text):
    steps = []
    for line in text.splitlines():
        if line.strip() and not line.strip().startswith("#"):
            steps.append(parse_step(line))
    return steps


class Service:
    """The state shared by all connections: keys, the script and the record."""

    def __init__(self, args):
        self.keys = set(args.key or [])
        self.name = args.name
        self.page = args.page
        self.requests_played = args.requests_played
        self.lock = threading.Lock()
        self.recorded = threading.Condition(self.lock)  # notified with each record
        self.script = []
        self.step_ends = None  # when the step of a "for" that has begun ends (time.monotonic())
        self.records = []
        self.record_file = open(args.record, "a", encoding="utf-8") if args.record else None
        if args.script:
            with open(args.script, encoding="utf-8") as f:
                self.script = parse_script(f.read())

    def record(self, entry):
        with self.lock:
            self.records.append(entry)
            self.recorded.notify_all()
            if self.record_file:
                self.record_file.write(json.dumps(entry, ensure_ascii=False) + "\n")
                self.record_file.flush()

    def wait_for_more(self, count, timeout):
        """Waits until more than `count` requests to the endpoint are recorded, or `timeout`
        seconds have passed; the records then."""
        with self.lock:
            self.recorded.wait_for(
                lambda: sum(r["path"] == ENDPOINT for r in self.records) > count, timeout)
            return list(self.records)

    def next_step(self, method, body):
        with self.lock:
            while self.script:
                step = self.script[0]
                wanted = step.get("method")
                if wanted is not None and wanted.upper() != method:
                    break
                if "carrying" in step and step["carrying"] not in titles(body):
                    break
                if "until" in step:
                    if time.time() < float(step["until"]):
                        return step
                    self.script.pop(0)
                    continue
                if "for" not in step:
                    return self.script.pop(0)
                now = time.monotonic()
                if self.step_ends is None:
                    self.step_ends = now + float(step["for"])
                if now < self.step_ends:
                    return step
                self.script.pop(0)
                self.step_ends = None
        return {}

    def add_steps(self, steps):
        with self.lock:
            self.script.extend(steps)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keeps connections open, as the real service does
    server_version = "fake-boothline"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("%s\n" % (fmt % args))

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self):
        service = self.server.service
        if not self.path.startswith("/"):
            # The whole address in the request line (absolute-form, as Wine's WinHTTP sends it
            # inside a proxy's tunnel): the path it names, as a server must take it.
            parts = urllib.parse.urlsplit(self.path)
            self.path = (parts.path or "/") + ("?" + parts.query if parts.query else "")
        body = self.read_body()
        step = None
        if self.path == ENDPOINT and self.command in ("GET", "POST"):
            step = service.next_step(self.command, body)
        entry = {
            "time": time.time(),
            "method": self.command,
            "path": self.path,
            "version": self.request_version,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", errors="replace"),
            "bodyBase64": base64.b64encode(body).decode("ascii"),
        }
        if step is not None:
            entry["step"] = step
        service.record(entry)
        if self.path == "/_control/script" and self.command == "POST":
            value = json.loads(body or b"[]")
            steps = value if isinstance(value, list) else [value]
            service.add_steps([parse_step(json.dumps(s)) for s in steps])
            return self.answer(200, None, {"ok": True})
        if self.path == "/_control/requests" and self.command == "GET":
            with service.lock:
                return self.answer(200, None, list(service.records))
        if self.path.startswith("/_control/requests?") and self.command == "GET":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            records = service.wait_for_more(int(query.get("more", ["0"])[0]),
                                            float(query.get("wait", ["0"])[0]))
            return self.answer(200, None, records)
        if self.path != ENDPOINT:
            return self.answer(404, None, {"ok": False, "error": "not found"})
        if self.command not in ("GET", "POST"):
            return self.answer(405, None, {"ok": False, "error": "method not allowed"})

        if step.get("delay"):
            time.sleep(float(step["delay"]))
        if step.get("drop"):
            self.close_connection = True
            return
        if "status" in step or "redirect" in step:
            status = int(step.get("status", 302))
            reply = {"ok": False, "error": "scripted %d" % status}
        else:
            status, reply = self.normal_answer(body)
        if "requestsPlayed" in step and status < 400:
            reply["requestsPlayed"] = int(step["requestsPlayed"])
        headers = dict(step.get("headers", {}))
        if "redirect" in step:
            headers["Location"] = step["redirect"]
        if "body" in step:
            payload = step["body"].encode("utf-8")
        elif "bodySize" in step:
            payload = padded(reply, int(step["bodySize"]))
        else:
            payload = None
        self.answer(status, step.get("reason"), reply, payload, headers)

    def normal_answer(self, body):
        service = self.server.service
        auth = self.headers.get("Authorization", "")
        key = auth[len("Bearer "):] if auth.startswith("Bearer ") else None
        if key is None or key not in service.keys:
            return 401, {"ok": False, "error": "bad key"}
        reply = {"ok": True, "name": service.name, "page": service.page}
        if self.command == "POST":
            try:
                tracks = json.loads(body).get("tracks") or []
            except (ValueError, AttributeError):
                tracks = []
            reply["saved"] = len(tracks) if isinstance(tracks, list) else 0
            reply["requestsPlayed"] = service.requests_played
        return 200, reply

    def answer(self, status, reason, reply, payload=None, headers=None):
        if payload is None:
            payload = json.dumps(reply, separators=(",", ":")).encode("utf-8")
        if reason is None:
            try:
                reason = HTTPStatus(status).phrase
            except ValueError:
                reason = ""
        bodiless = status in (204, 304) or status < 200
        self.send_response_only(status, reason)
        if not bodiless:
            self.send_header("Content-Type", "application/json")
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if not bodiless:
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if not bodiless and self.command != "HEAD":
            self.wfile.write(payload)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any


def titles(body):
    """The titles of the tracks that a post's body carries."""
    try:
        tracks = json.loads(body).get("tracks") or []
        return [t.get("title") for t in tracks if isinstance(t, dict)]
    except (ValueError, AttributeError, TypeError):
        return []


def padded(reply, size):
    """The reply as JSON with a "pad" member that makes it `size` bytes long."""
    base = json.dumps(dict(reply, pad=""), separators=(",", ":")).encode("utf-8")
    return base[:-2] + b"x" * max(0, size - len(base)) + b'"}'


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--key", action="append", metavar="KEY",
                        help="a key the service accepts (repeatable); no key: every key is refused")
    parser.add_argument("--name", default="DJ Test", help="the DJ's name in replies")
    parser.add_argument("--page", default="https://boothline.example/dj-test",
                        help="the DJ's page address in replies")
    parser.add_argument("--requests-played", type=int, default=0, metavar="N",
                        help="requestsPlayed in replies to a POST")
    parser.add_argument("--script", metavar="FILE", help="scripted replies, one step per line")
    parser.add_argument("--record", metavar="FILE", help="append every request to FILE as JSON lines")
    parser.add_argument("--verbose", action="store_true", help="log each request to stderr")
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.service = Service(args)
    server.verbose = args.verbose
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    print("listening on 127.0.0.1:%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
