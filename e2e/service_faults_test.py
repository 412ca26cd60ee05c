#!/usr/bin/env python3
"""A service that misbehaves the way real ones do, end to end: the real program against
tools/fake_service.py, in real time. A post that is redirected still delivers its tracks, a 401
from a server that never had the key leaves the key alone, a dropped post is sent once and
reported, an outage is tried less and less often and told once, Ctrl+C during the
wait after a failure ends the run at once, a track that the service refuses for what it is
holds up the others only briefly and is left out, and a refused connection and an untrusted
certificate read alike on every platform.

    service_faults_test.py PROGRAM [TEST...]
"""

import http.server
import json
import os
import re
import socket
import ssl
import subprocess
import sys
import threading
import time
import unittest

import support
from support import ZONE, local_text, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""
STOPPED = stamped("Stopped. Your page shows nothing new until you start me again.")


class ServiceFaultsTest(unittest.TestCase):
    def setUp(self):
        self.service = support.FakeService(["good-key"], "DJ Ann", "https://b.example/ann")
        # A server that takes no key at all: every request it gets is answered 401.
        self.elsewhere = support.FakeService([], "Nobody", "https://b.example/nobody")
        self.machine = support.Machine(PROGRAM, {"TZ": ZONE})
        self.history = os.path.join(self.machine.root, "VirtualDJ", "History")
        os.makedirs(self.history)
        self.listings = support.FolderWatch(self.history, PROGRAM)
        self.entries = 0

    def tearDown(self):
        self.listings.close()
        self.machine.close()
        self.elsewhere.stop()
        self.service.stop()

    def play(self, *titles, played=None):
        """VirtualDJ appends a history entry for each title in one write, played at the Unix time
        `played` (by default about a minute ago)."""
        lines = ""
        for title in titles:
            self.entries += 1
            lines += "#EXTVDJ:<lastplaytime>%d</lastplaytime><title>%s</title>\n" % (
                played or int(time.time()) - 60 + self.entries, title)
        with open(os.path.join(self.history, "2025-03-01.m3u"), "a", encoding="utf-8") as f:
            f.write(lines)

    def start_reading_history(self):
        """Starts the program reading live, so that its first look at the history is over once
        it says so; then Network Control goes away and what is logged from then on is read
        from the history."""
        vdj = support.FakeVirtualDj({})
        program = self.machine.start(["-key", "good-key", "-site", self.service.url,
                                      "-port", str(vdj.port), "-history", self.history])
        program.wait_for(stamped("Reading VirtualDJ live (Network Control on port %d). Tracks "
                                 "show up about 20 seconds after they go on air." % vdj.port), 30)
        vdj.set({"silent": "closed"})
        return program, vdj

    def posts_of(self, title):
        return [b for b in self.service.posts() if b'"title":"%s"' % title.encode() in b]

    def test_posts_survive_a_moved_service_and_a_dropped_connection(self):
        vdj = support.FakeVirtualDj({"silent": "closed"})
        program = self.machine.start(["-key", "good-key", "-site", self.service.url,
                                      "-port", str(vdj.port), "-history", self.history])
        try:
            program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 30)
            # The first poll takes the playlist that is there as handled: let it pass.
            self.listings.wait_for_tick()

            # Moved for good, to the same server: the post goes on as a post, body and all.
            self.service.script({"status": 301, "redirect": "/api/now-playing", "method": "POST"})
            self.play("Moved")
            program.wait_for(stamped("Now playing: Moved"), 20)
            moved = self.posts_of("Moved")
            self.assertEqual(len(moved), 2)
            self.assertEqual(moved[0], moved[1])
            self.assertEqual(self.service.keys_sent()[-1], "Bearer good-key")

            # Sent on to a server that never had the key: its 401 is a failure like any other.
            self.service.script({"status": 307, "redirect": self.elsewhere.url + "/api/now-playing",
                                 "method": "POST"})
            self.play("Elsewhere")
            program.wait_for(stamped("Couldn't send (boothline said 401 Unauthorized). "
                                     "Will try again."), 20)
            program.wait_for(stamped("Now playing: Elsewhere"), 20)
            self.assertEqual([dict(r["headers"]).get("Authorization")
                              for r in self.elsewhere.requests()], [None])

            # The connection drops without a reply: the post went out once, and the DJ is told.
            self.service.script({"drop": True, "method": "POST"})
            self.play("Dropped")
            url = self.service.url + "/api/now-playing"
            program.wait_for(stamped("Couldn't send (Post \"%s\": server closed the connection "
                                     "without replying). Will try again." % url), 20)
            program.wait_for(stamped("Now playing: Dropped"), 20)
            self.assertEqual(len(self.posts_of("Dropped")), 2)  # the dropped one and the retry

            self.assertNotIn(b"Your key stopped working", program.out)
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
            vdj.stop()

    def test_an_outage_of_a_minute_is_told_once_and_tried_less_and_less_often(self):
        # The waits' exact lengths are the loop's unit tests': here a real outage of a minute,
        # with the real clock and draws, is told once, tried less and less often, and the track
        # arrives after it.
        outage = 60
        self.service.script({"status": 503, "method": "POST", "for": outage})
        program, vdj = self.start_reading_history()
        try:
            played = int(time.time()) - 30
            self.play("Through \u00e9 the \"outage\"", played=played)
            failed = stamped("Couldn't send (boothline said 503 Service Unavailable). "
                             "Will try again.")
            program.wait_for(failed, 30)
            program.wait_for(stamped("Sending works again."), outage + 1.2 * 60 + 30)
            program.wait_for(stamped("Now playing: Through \u00e9 the \"outage\""), 5)
            self.assertEqual(len(failed.findall(program.out)), 1)

            tries = [r for r in self.service.requests() if r["method"] == "POST"]
            refused = [r for r in tries if r["step"].get("status") == 503]
            self.assertEqual(tries[:-1], refused)
            # 3 s, then twice as long each time, each varied by up to a fifth and taken at the
            # tick after it ended: not a try every 3 s.
            self.assertLessEqual(len(refused), 6)
            for n, (before, after) in enumerate(zip(tries, tries[1:])):
                wait = min(3 * 2 ** n, 60)
                self.assertGreaterEqual(after["time"] - before["time"], 0.8 * wait - 0.2, n)
                self.assertLessEqual(after["time"] - before["time"], 1.2 * wait + 3 + 2, n)
            self.assertGreaterEqual(tries[-1]["time"] - tries[0]["time"], outage)
            # Every try carried the track, byte for byte, and the last one delivered it.
            body = ('{"tracks":[{"title":"Through \u00e9 the \\"outage\\"","playedAt":"%s"}]}'
                    % local_text(played)).encode()
            self.assertEqual(self.service.posts(), [body] * len(tries))

            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
            vdj.stop()

    def test_ctrl_c_during_the_wait_after_a_failure_ends_the_run_at_once(self):
        self.service.script({"status": 503, "headers": {"Retry-After": "60"}, "method": "POST",
                             "for": 120})
        program, vdj = self.start_reading_history()
        try:
            self.play("Waiting")
            program.wait_for(stamped("Couldn't send (boothline said 503 Service Unavailable). "
                                     "Will try again."), 30)
            asked = time.monotonic()
            program.interrupt()
            self.assertEqual(program.finish(), 0)
            self.assertLess(time.monotonic() - asked, 10)
            self.assertRegex(program.out, STOPPED)
            self.assertEqual(len(self.service.posts()), 1)  # no try during the wait
        finally:
            program.kill()
            vdj.stop()

    def test_a_track_the_service_refuses_is_left_out_and_the_rest_go_on(self):
        self.service.script({"status": 422, "method": "POST", "carrying": "Odd",
                             "until": time.time() + 600})
        program, vdj = self.start_reading_history()
        try:
            self.play("One", "Odd", "Three")
            program.wait_for(stamped("Couldn't send \u201cOdd\u201d (boothline said 422 "
                                     "Unprocessable Entity), so it's left out. The other tracks "
                                     "go on."), 60)
            program.wait_for(stamped("Now playing: Three"), 30)
            self.play("Four", "Five")
            program.wait_for(stamped("Now playing: Five"), 30)
            self.assertEqual(
                [[t["title"] for t in json.loads(b)["tracks"]] for b in self.service.posts()],
                [["One", "Odd", "Three"]] * 2 + [["One"], ["Odd"], ["Odd"], ["Three"],
                                                 ["Four", "Five"]])
            self.assertEqual(len(re.findall(rb"Now playing: ", program.out)), 4)
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
            vdj.stop()

    def test_a_refused_connection_reads_alike_on_every_platform(self):
        self.elsewhere.stop()  # nothing listens on its port any more
        url = self.elsewhere.url
        program = self.machine.start(["-key", "good-key", "-site", url])
        try:
            program.wait_for(stamped("Can't reach boothline (Get \"%s/api/now-playing\": "
                                     "connection refused). Trying again in 15 seconds\u2026" % url),
                             30)
        finally:
            program.kill()

    def test_tls_failures_are_named(self):
        # A throwaway certificate that no system trusts, made for this run.
        key = os.path.join(self.machine.root, "key.pem")
        cert = os.path.join(self.machine.root, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        untrusted = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                    http.server.BaseHTTPRequestHandler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        untrusted.socket = context.wrap_socket(untrusted.socket, server_side=True)
        # A server that answers in plain HTTP whatever comes.
        plain = socket.create_server(("127.0.0.1", 0))

        def answer_plainly():
            while True:
                try:
                    connection, _ = plain.accept()
                except OSError:
                    return
                with connection:
                    connection.recv(4096)
                    connection.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")

        threading.Thread(target=untrusted.serve_forever, daemon=True).start()
        threading.Thread(target=answer_plainly, daemon=True).start()
        try:
            for port, cause in ((untrusted.server_address[1], "server certificate not trusted"),
                                (plain.getsockname()[1], "TLS handshake failed")):
                url = "https://127.0.0.1:%d" % port
                program = self.machine.start(["-key", "good-key", "-site", url])
                try:
                    program.wait_for(stamped("Can't reach boothline (Get \"%s/api/now-playing\": "
                                             "%s). Trying again in 15 seconds\u2026" % (url, cause)),
                                     30)
                finally:
                    program.kill()
        finally:
            untrusted.shutdown()
            untrusted.server_close()
            plain.close()

if __name__ == "__main__":
    support.main(__doc__)
