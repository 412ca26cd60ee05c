#!/usr/bin/env python3
"""A stand-in for VirtualDJ's Network Control plug-in, for tests and demos on 127.0.0.1.

It answers GET /query?script=... the way the plug-in does: status 200 with a plain-text body
("yes"/"no", plain titles, "error:-2147467259" for a script it does not know,
"error:-2147024891" for a song that is not there), HTTP/1.0, one connection per request.
/query without a script is 400, GET / a small page, any other path 404.

    fake_vdj.py [--port N] [--password PW] [--state FILE] [--record FILE]

--port N        port on 127.0.0.1 (default 0: the system picks one). The first line on standard
                output is "listening on 127.0.0.1:PORT".
--password PW   require the header "Authorization: Bearer PW" (byte for byte); without it, or
                with another value, the reply is 401 Unauthorized.
--state FILE    a JSON file holding what VirtualDJ shows. It is read again on every request
                and every 50 ms, so a test or a demo changes the decks by rewriting it; write
                a new file and rename it over the old one so that a half-written file is
                never read. A file that is missing or not valid JSON leaves the previous
                state in force. Without --state the decks stay empty.
--record FILE   append one JSON line per request: {"time", "target", "script", "status",
                "answer", "auth"}; "script" is the decoded script (null off /query or without
                one), "status" and "answer" are null when no reply was sent; "auth" is "none" (no
                Authorization header), "ok" (it matched --password) or "wrong" (any other
                value, or a header sent while no password is set). The password itself is
                never written.

The state file (every member optional):

    {
      "decks": {"1": {"loaded": true, "audible": true, "title": "T", "artist": "A"}, ...},
      "automix": {"on": true, "songs": [{"title": "T", "artist": "A"}, ...]},
      "sandbox": false,
      "clock": "09:18 AM",
      "silent": false,
      "other": {"status": 200, "type": "text/html", "body": "<html>...</html>"},
      "replies": {"deck 3 loaded": {"status": 503, "body": ""}}
    }

decks       decks "1" to "4"; a deck left out is empty (not loaded), and the title and artist
            of an empty deck are "error:-2147024891".
automix     "on" answers the script "automix"; "songs" answers "get_automix_song 'title'" and
            "get_automix_song 'artist'" with an optional position " 2" to " N"; past the end
            the answer is "error:-2147024891".
sandbox     answers "sandbox".
clock       the answer to "get_clock", any text ("21:18", "9:18 PM", "" for an empty answer);
            by default the local time as "%I:%M %p".
silent      false: answer. "hang": accept and read each request, answer nothing, and close
            the connection only when "silent" changes or the stand-in stops. "closed": close
            the listening port (connections are refused); when "silent" goes back to false or
            "hang", the same port is opened again.
other       another program on the port instead of Network Control: every request, on any
            path, gets this status (default 200), Content-Type (default "text/html"), body
            (default a small HTML page) and header fields ("headers", an object: a "Location"
            makes a redirect), with no password asked.
replies     answers by exact script, ahead of everything but "other": {"status": 200, "body": ""}.

Scripts answered: get_clock, sandbox, automix, "deck N loaded", "deck N is_audible",
"deck N get_loaded_song 'title'", "deck N get_loaded_song 'artist'" (N 1 to 4),
get_automix_song as above. Any other script: "error:-2147467259".
"""

import argparse
import hmac
import http.server
import json
import os
import re
import signal
import socketserver
import sys
import threading
import time
import urllib.parse

E_FAIL = "error:-2147467259"
# What the plug-in answers for the song of an empty deck, or automix past its end.
E_NO_SONG = "error:-2147024891"
# What it serves at GET /.
HOME_PAGE = ("<!DOCTYPE html>\n<html><head><title>VirtualDJ Network Control</title></head>"
             "<body>VirtualDJ Network Control</body></html>\n")
# What another program on the port serves by default: a now-playing page.
OTHER_PAGE = ("<!DOCTYPE html>\n<html><head><title>Now Playing</title></head>"
              "<body><div id=\"track\"></div></body></html>\n")

DECK_RE = re.compile(r"^deck ([0-9]+) (loaded|is_audible|get_loaded_song 'title'|get_loaded_song 'artist')$")
AUTOMIX_RE = re.compile(r"^get_automix_song '(title|artist)'(?: ([0-9]+))?$")


def yes_no(flag):
    return "yes" if flag else "no"


class State:
    """What VirtualDJ shows, read from the state file when it changes."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Condition()
        self.data = {}
        self.text = None

    def refresh(self):
        """Reads the file again when its bytes changed; returns the state in force."""
        if self.path is None:
            return self.data
        try:
            with open(self.path, "rb") as f:
                text = f.read()
        except OSError:
            return self.data
        with self.lock:
            if text == self.text:
                return self.data
            self.text = text
            try:
                data = json.loads(text.decode("utf-8"))
                if not isinstance(data, dict):
                    raise ValueError("not a JSON object")
            except ValueError as e:
                print("fake_vdj: state file ignored: %s" % e, file=sys.stderr, flush=True)
                return self.data
            self.data = data
            self.lock.notify_all()
            return self.data

    def silent(self):
        mode = self.refresh().get("silent", False)
        return mode if mode in ("hang", "closed") else False


def answer(state, script):
    """The status and body that VirtualDJ gives for a script."""
    replies = state.get("replies") or {}
    if script in replies:
        r = replies[script] or {}
        return int(r.get("status", 200)), str(r.get("body", ""))
    if script == "get_clock":
        clock = state.get("clock")
        return 200, str(time.strftime("%I:%M %p") if clock is None else clock)
    if script == "sandbox":
        return 200, yes_no(state.get("sandbox", False))
    automix = state.get("automix") or {}
    if script == "automix":
        return 200, yes_no(automix.get("on", False))
    m = DECK_RE.match(script)
    if m:
        n = int(m.group(1))
        if not 1 <= n <= 4:
            return 200, E_FAIL
        deck = (state.get("decks") or {}).get(str(n)) or {}
        loaded = bool(deck.get("loaded", False))
        verb = m.group(2)
        if verb == "loaded":
            return 200, yes_no(loaded)
        if verb == "is_audible":
            return 200, yes_no(loaded and deck.get("audible", False))
        if not loaded:
            return 200, E_NO_SONG
        return 200, str(deck.get("title" if verb.endswith("'title'") else "artist", ""))
    m = AUTOMIX_RE.match(script)
    if m:
        position = int(m.group(2) or "1")
        songs = automix.get("songs") or []
        if position < 1 or position > len(songs):
            return 200, E_NO_SONG
        return 200, str((songs[position - 1] or {}).get(m.group(1), ""))
    return 200, E_FAIL


class Recorder:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8") if path else None
        self.lock = threading.Lock()

    def write(self, entry):
        if self.file is None:
            return
        line = json.dumps(entry, ensure_ascii=False)
        with self.lock:
            self.file.write(line + "\n")
            self.file.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "FakeVirtualDJ/1.0"
    sys_version = ""

    def log_message(self, format, *args):  # quiet: the record file says what happened
        pass

    def do_GET(self):
        app = self.server.app
        entry = {"time": time.time(), "target": self.path, "script": None,
                 "status": None, "answer": None, "auth": "none"}
        given = self.headers.get("Authorization")
        if given is not None:
            entry["auth"] = "wrong"
            # Header values arrive as Latin-1 text: compare the bytes as sent.
            if app.password is not None and hmac.compare_digest(
                    given.encode("latin-1"), b"Bearer " + os.fsencode(app.password)):
                entry["auth"] = "ok"
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/query":
            params = urllib.parse.parse_qs(url.query, keep_blank_values=True,
                                           errors="replace")
            entry["script"] = params.get("script", [None])[0]

        mode = app.state.silent()
        if mode:
            app.recorder.write(entry)
            if mode == "hang":
                app.hang()
            self.close_connection = True
            return

        other = app.state.refresh().get("other")
        content_type = "text/plain; charset=utf-8"
        extra = {}
        if isinstance(other, dict):
            status = int(other.get("status", 200))
            content_type = str(other.get("type", "text/html"))
            body = str(other.get("body", OTHER_PAGE))
            extra = other.get("headers") or {}
        elif url.path == "/":
            status, body, content_type = 200, HOME_PAGE, "text/html"
        elif url.path != "/query":
            status, body = 404, "Not Found"
        elif entry["script"] is None:
            status, body = 400, "Bad Request"
        elif app.password is not None and entry["auth"] != "ok":
            status, body = 401, "Unauthorized"
        else:
            status, body = answer(app.state.refresh(), entry["script"])

        # Recorded before the reply goes out: whoever has the answer finds it in the record.
        entry["status"] = status
        entry["answer"] = body
        app.recorder.write(entry)
        data = body.encode("utf-8", "replace")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        if status == 401:
            self.send_header("WWW-Authenticate", "Bearer")
        for name, value in extra.items():
            self.send_header(str(name), str(value))
        self.end_headers()
        self.wfile.write(data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class App:
    def __init__(self, args):
        self.password = args.password
        self.state = State(args.state)
        self.recorder = Recorder(args.record)
        self.port = args.port
        self.server = None
        self.thread = None
        self.stopping = False

    def hang(self):
        """Holds a request until "silent" is no longer "hang" or the stand-in stops."""
        with self.state.lock:
            while not self.stopping and self.state.data.get("silent") == "hang":
                self.state.lock.wait(0.05)

    def open(self):
        self.server = Server(("127.0.0.1", self.port), Handler)
        self.server.app = self
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever,
                                       kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.server = None

    def run(self):
        self.state.refresh()
        if self.state.silent() != "closed":
            self.open()
        else:
            # The port must be known even while closed: take one now and give it back.
            self.open()
            self.close()
        print("listening on 127.0.0.1:%d" % self.port, flush=True)
        while True:
            time.sleep(0.05)
            closed = self.state.silent() == "closed"
            if closed and self.server is not None:
                self.close()
            elif not closed and self.server is None:
                try:
                    self.open()
                except OSError as e:  # the port is taken for now: try again
                    print("fake_vdj: cannot reopen port %d: %s" % (self.port, e),
                          file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description="Stand-in for VirtualDJ's Network Control.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--password", default=None)
    parser.add_argument("--state", default=None)
    parser.add_argument("--record", default=None)
    args = parser.parse_args()
    if args.password == "":
        args.password = None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    app = App(args)
    try:
        app.run()
    except KeyboardInterrupt:
        pass
    finally:
        app.stopping = True


if __name__ == "__main__":
    main()
