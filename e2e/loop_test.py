#!/usr/bin/env python3
"""The poll-and-send loop, end to end: the real program against tools/fake_vdj.py and
tools/fake_service.py, in real time.

    loop_test.py PROGRAM [TEST...]
"""

import datetime
import json
import os
import re
import sys
import time
import unittest
import zoneinfo

import support
from support import BANNER, STAMP, ZONE, local_text, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""

def live(port):
    """The line that says live reading begins, through `port`."""
    return stamped("Reading VirtualDJ live (Network Control on port %d). Tracks show up about 20 "
                   "seconds after they go on air." % port)


STOPPED = re.compile(b"\n" + STAMP.pattern +
                     re.escape(b"Stopped. Your page shows nothing new until you start me again.\n")
                     + b"$")


HISTORY_ONLY = stamped("Reading VirtualDJ's history: tracks show up about a minute after they "
                       "start, and your page shows no \"Up next\". For live reading, see "
                       "\"Switching on Network Control in VirtualDJ\" in the README.")


def another_program(port):
    """The line that says another program answers on the port."""
    return stamped("What answers on port %d isn't VirtualDJ's Network Control, so I'm reading "
                   "VirtualDJ's history: tracks show up once VirtualDJ writes them down, and what "
                   "comes next isn't shown. Without Network Control, nothing needs doing. With it, "
                   "give it a port of its own and start me with -port and that port." % port)


def record(vdj):
    """What the stand-in recorded of each request so far."""
    with open(vdj.record_file, encoding="utf-8") as f:
        return [json.loads(line) for line in f.read().splitlines() if line.endswith("}")]


class LoopCase(unittest.TestCase):
    """The program, the stand-ins and a History folder, for the tests of the loop."""

    def setUp(self):
        self.service = support.FakeService(["good-key"], "DJ Ann", "https://b.example/ann")
        self.addCleanup(self.service.stop)
        self.machine = support.Machine(PROGRAM, {"TZ": ZONE})
        self.addCleanup(self.machine.close)
        self.history = os.path.join(self.machine.root, "VirtualDJ", "History")
        os.makedirs(self.history)
        # History reading lists the folder every tick.
        self.listings = support.FolderWatch(self.history, PROGRAM)
        self.addCleanup(self.listings.close)

    def start(self, vdj_port, history=None, more=()):
        return self.machine.start(["-key", "good-key", "-site", self.service.url,
                                   "-port", str(vdj_port), "-history", history or self.history]
                                  + list(more))

    def posted_live(self, deck):
        """Network Control shows `deck` on air as deck 1 until the program has posted it live.
        Returns the stand-in, the program (both end with the test) and when it went on air."""
        vdj = support.FakeVirtualDj({"decks": {"1": deck}})
        self.addCleanup(vdj.stop)
        program = self.start(vdj.port)
        self.addCleanup(program.kill)
        program.wait_for(live(vdj.port), 30)
        on_air = time.time()
        program.wait_for(stamped("Now playing: %s \u00b7 %s" % (deck["title"], deck["artist"])),
                         30)
        return vdj, program, on_air

    def titles_posted(self):
        """The titles in each post so far."""
        return [[t["title"] for t in json.loads(body)["tracks"]] for body in self.service.posts()]

    def append_entry(self, title, artist, played, remix="", length=None):
        """VirtualDJ logs a play; `length`: the song's length in seconds, if given."""
        with open(os.path.join(self.history, "2025-03-01.m3u"), "a", encoding="utf-8") as f:
            f.write("#EXTVDJ:<time>21:04</time><lastplaytime>%d</lastplaytime><filesize>1</filesize>"
                    "<artist>%s</artist><title>%s</title>%s%s\n"
                    % (played, artist, title, "<remix>%s</remix>" % remix if remix else "",
                       "<songlength>%.2f</songlength>" % length if length else ""))


class LoopTest(LoopCase):
    def test_live_then_history_then_ctrl_c(self):
        vdj = support.FakeVirtualDj({
            "decks": {"1": {"loaded": True, "audible": True, "title": "Caf\u00e9 del Mar",
                            "artist": "Energy 52"}},
            "automix": {"on": True, "songs": [{"title": "Blue Monday", "artist": "New Order"}]}})
        self.service.script({"status": 500, "method": "POST"})
        program = self.start(vdj.port)
        try:
            program.wait_for(stamped("Connected to DJ Ann. Your page: https://b.example/ann"), 30)
            connected = time.time()
            program.wait_for(live(vdj.port), 10)

            # The automix list stood 10 s: its post fails once and goes out again about 3 s later.
            program.wait_for(stamped("Up next: Blue Monday"), 30)
            self.assertIn(b"] Couldn't send (boothline said 500 Internal Server Error). "
                          b"Will try again.\n", program.out)
            up_next = (b'{"tracks":null,"upNext":[{"title":"Blue Monday","artist":"New Order",'
                       b'"playedAt":"0001-01-01T00:00:00Z"}]}')
            self.assertEqual(self.service.posts(), [up_next, up_next])

            # The track on air goes out 20 s after it was first seen, with that time: the real
            # clock's, in the zone given. (The tick's and the wait's lengths are the unit
            # tests'.)
            program.wait_for(stamped("Now playing: Caf\u00e9 del Mar \u00b7 Energy 52"), 30)
            sent = time.time()
            body = self.service.posts()[2]
            match = re.fullmatch(rb'\{"tracks":\[\{"title":"Caf\xc3\xa9 del Mar",'
                                 rb'"artist":"Energy 52","playedAt":"([^"]+)"\}\]\}', body)
            self.assertIsNotNone(match, body)
            played = datetime.datetime.fromisoformat(match.group(1).decode())
            self.assertEqual(played.utcoffset(),
                             zoneinfo.ZoneInfo(ZONE).utcoffset(played.replace(tzinfo=None)))
            self.assertGreaterEqual(played.timestamp(), int(connected))
            self.assertGreaterEqual(sent - played.timestamp(), 20)

            # Network Control goes away: history reading, which posts what VirtualDJ appends.
            vdj.set({"silent": "closed"})
            program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 15)
            # The watcher's first poll, right after the mode line, takes a playlist that is
            # already there as handled: let it pass first, as VirtualDJ's own delay would.
            self.listings.wait_for_tick()
            played_at = int(time.time()) - 120
            self.append_entry("Intro &amp; Outro", "Ann", played_at)
            program.wait_for(stamped("Now playing: Intro & Outro \u00b7 Ann"), 15)
            self.assertEqual(self.service.posts()[3],
                             b'{"tracks":[{"title":"Intro \\u0026 Outro","artist":"Ann",'
                             b'"playedAt":"' + local_text(played_at).encode() + b'"}]}')

            before = len(self.service.posts())
            program.interrupt()
            self.assertEqual(program.finish(), 0)
            self.assertRegex(program.out, STOPPED)
            self.assertEqual(len(self.service.posts()), before)
            self.assertEqual(program.err, b"")
        finally:
            program.kill()
            vdj.stop()

    def test_a_play_read_live_and_from_the_history_is_posted_once(self):
        deck = {"loaded": True, "audible": True, "title": "One", "artist": "Ann"}
        vdj, program, on_air = self.posted_live(deck)

        # Network Control goes away. VirtualDJ logs One 45 s in, then Two, which live reading
        # never saw: only Two goes out.
        vdj.set({"silent": "closed"})
        program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 15)
        self.listings.wait_for_tick()
        self.append_entry("One", "Ann", int(on_air))
        self.append_entry("Two", "Bo", int(time.time()))
        program.wait_for(stamped("Now playing: Two \u00b7 Bo"), 15)

        # Back to live reading while Two plays on: it is not posted again.
        vdj.set({"decks": {"1": dict(deck, title="Two", artist="Bo")}})
        program.wait_for(live(vdj.port), 15)
        vdj.wait_for_tick(since=time.time() + 21)  # past the 20 s that live reading waits
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])
        self.assertEqual(program.out.count(b"Now playing"), 2, program.out)

    def test_a_play_logged_while_live_reading_ran_comes_from_the_history_once(self):
        deck = {"loaded": True, "audible": True, "title": "Song", "artist": "Ann"}
        vdj, program, on_air = self.posted_live(deck)

        # Short goes on air; VirtualDJ logs Song, with its remix, and Short; Network Control goes
        # away before Short's 20 s. Back in the history, only Short goes out.
        vdj.set({"decks": {"1": dict(deck, title="Short", artist="Bo")}})
        short_on = time.time()
        vdj.wait_for_tick()  # live reading has seen Short
        self.append_entry("Song", "Ann", int(on_air), remix="Club Mix")
        self.append_entry("Short", "Bo", int(short_on))
        vdj.set({"silent": "closed"})
        program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 15)
        program.wait_for(stamped("Now playing: Short \u00b7 Bo"), 15)
        self.listings.wait_for_tick()
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertEqual(self.titles_posted(), [["Song"], ["Short"]])

    def test_a_mistyped_history_folder_is_said_and_followed_once_it_is_there(self):
        vdj = support.FakeVirtualDj({"silent": "closed"})
        typo = os.path.join(self.machine.root, "VirtualDJ", "Histroy")
        program = self.start(vdj.port, typo)
        try:
            # How the history is read comes first, once.
            program.wait_for(HISTORY_ONLY, 30)
            program.wait_for(stamped("Can't find the folder given with -history: " + typo +
                                     ". Check the name, or leave -history out and I'll look in "
                                     "VirtualDJ's usual places."), 30)
            os.makedirs(typo)
            program.wait_for(stamped("Reading VirtualDJ's history in " + typo), 10)
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
            vdj.stop()
        self.assertNotIn(b"Is VirtualDJ installed", program.out)
        self.assertEqual(len(HISTORY_ONLY.findall(program.out)), 1, program.out)

    def test_only_a_clock_counts_as_network_control(self):
        # A program that answers every path with a clock holds the port: told once, and the
        # history is read and posted. The password goes to none of the programs below: none
        # asks for it.
        vdj = support.FakeVirtualDj({"other": {"type": "text/plain", "body": "21:18:05"}})
        program = self.start(vdj.port, more=["-password", "pw"])
        history = stamped("Reading VirtualDJ's history in " + self.history)
        try:
            program.wait_for(another_program(vdj.port), 30)
            program.wait_for(history, 10)
            self.listings.wait_for_tick()
            self.append_entry("Song", "Ann", int(time.time()))
            program.wait_for(stamped("Now playing: Song \u00b7 Ann"), 15)

            # VirtualDJ takes the port, its clock in each shape and language; between them, a
            # JSON service, an empty answer, a page not found and a now-playing tool's page take
            # it back.
            deck = {"loaded": True, "audible": True, "title": "Song", "artist": "Ann"}
            others = [{"type": "application/json", "body": '{"status":"ok"}'},
                      {"type": "text/plain", "body": ""},
                      {"status": 404, "body": "<h1>Not Found</h1>"},
                      {}]
            clocks = ["09:18 AM", "9:18 PM", "21:18", "21:18:05", "21.18", "21.18.05", "21 h 18",
                      "\u0669:\u0661\u0668 \u0645", "\u06f2\u06f1:\u06f1\u06f8", ""]
            for n, clock in enumerate(clocks):
                vdj.set({"decks": {"1": deck}, "clock": clock})
                program.wait_for(live(vdj.port), 15, count=n + 1)
                if n + 1 < len(clocks):
                    vdj.set({"other": others[n % len(others)]})
                    program.wait_for(history, 15, count=n + 2)
            vdj.wait_for_tick()
            program.interrupt()
            self.assertEqual(program.finish(), 0)
            records = record(vdj)
        finally:
            program.kill()
            vdj.stop()
        # Told once: the same program on the same port says nothing new. The song went out once,
        # from the history; live reading never claimed another program's page.
        self.assertEqual(len(another_program(vdj.port).findall(program.out)), 1, program.out)
        self.assertEqual(self.titles_posted(), [["Song"]])
        self.assertEqual(len(live(vdj.port).findall(program.out)), len(clocks), program.out)
        self.assertEqual({e["auth"] for e in records}, {"none"})

    def test_no_other_program_gets_the_password_nor_is_a_redirect_followed(self):
        trap = support.FakeVirtualDj({})
        self.addCleanup(trap.stop)
        moved = {"status": 302, "type": "text/plain", "body": "",
                 "headers": {"Location": "http://127.0.0.1:%d/query?script=get_clock" % trap.port}}
        vdj = support.FakeVirtualDj({"other": moved})
        self.addCleanup(vdj.stop)
        program = self.start(vdj.port, more=["-password", "pw"])
        self.addCleanup(program.kill)
        program.wait_for(another_program(vdj.port), 30)
        for other in [{}, {"type": "application/json", "body": '{"time":"21:18"}'},
                      {"status": 404, "body": "<h1>Not Found</h1>"}]:
            vdj.set({"other": other})
            vdj.wait_for_tick()
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertEqual(len(another_program(vdj.port).findall(program.out)), 1, program.out)
        self.assertEqual({e["auth"] for e in record(vdj)}, {"none"})
        self.assertEqual(record(trap), [])

    def test_the_password_goes_to_network_control_once_it_asks(self):
        vdj = support.FakeVirtualDj({}, ["--password", "s3cret"])
        self.addCleanup(vdj.stop)
        program = self.start(vdj.port, more=["-password", "s3cret"])
        self.addCleanup(program.kill)
        program.wait_for(live(vdj.port), 30)
        vdj.wait_for_tick()
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        # The first "get_clock" goes without it; after the 401, every query carries it.
        auth = [e["auth"] for e in record(vdj)]
        self.assertEqual(auth[0], "none")
        self.assertEqual(set(auth[1:]), {"ok"})
        self.assertNotIn(b"password", program.out)

    def test_network_control_that_wants_a_password_is_said(self):
        vdj = support.FakeVirtualDj({}, ["--password", "s3cret"])
        program = self.start(vdj.port)
        try:
            program.wait_for(stamped("VirtualDJ's Network Control wants a password. Start me with "
                                     "-password and the password set in the plug-in."), 30)
            program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 10)
            vdj.wait_for_tick()  # one more tick says nothing again
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
            vdj.stop()
        self.assertEqual(program.out.count(b"wants a password"), 1, program.out)
        self.assertNotIn(b"doesn't answer", program.out)  # it does, with 401

    def test_history_posts_each_entry_once_whatever_the_files_say(self):
        now = time.time()

        def write(name, text, modified):
            path = os.path.join(self.history, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            os.utime(path, (modified, modified))

        # A playlist from a machine whose clock runs a day ahead, an old one, and today's.
        write("2025-03-02.m3u", "#EXTVDJ:<title>Ahead</title>\n", now + 86400)
        write("2025-02-20.m3u", "#EXTVDJ:<title>Old</title>\n", now - 20 * 86400)
        write("2025-03-01.m3u", "#EXTVDJ:<title>Before</title>\n", now - 600)
        vdj = support.FakeVirtualDj({"silent": "closed"})
        program = self.start(vdj.port)
        today = os.path.join(self.history, "2025-03-01.m3u")
        try:
            program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 30)
            self.listings.wait_for_tick()
            played = int(time.time()) - 60
            # VirtualDJ caught writing a line: nothing goes out cut short.
            with open(today, "a", encoding="utf-8") as f:
                f.write("#EXTVDJ:<lastplaytime>%d</lastplaytime><title>Half</title><artist>Some Ar"
                        % played)
            self.listings.wait_for_tick()
            self.assertEqual(self.service.posts(), [])
            with open(today, "a", encoding="utf-8") as f:
                f.write("tist</artist>\n")
            program.wait_for(stamped("Now playing: Half \u00b7 Some Artist"), 15)

            # An editor saves the old playlist: nothing of it goes out; today's is read on.
            old = os.path.join(self.history, "2025-02-20.m3u")
            os.utime(old, (time.time(), time.time()))
            self.listings.wait_for_tick()
            with open(today, "a", encoding="utf-8") as f:
                f.write("#EXTVDJ:<lastplaytime>%d</lastplaytime><title>Next</title>\n" % played)
            program.wait_for(stamped("Now playing: Next"), 15)
            self.assertEqual(self.service.posts(), [
                b'{"tracks":[{"title":"Half","artist":"Some Artist","playedAt":"'
                + local_text(played).encode() + b'"}]}',
                b'{"tracks":[{"title":"Next","playedAt":"' + local_text(played).encode() + b'"}]}'])
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
            vdj.stop()

    def test_a_refused_key_ends_the_run_and_is_forgotten(self):
        self.service.script({"status": 401, "method": "POST"})
        vdj = support.FakeVirtualDj({"silent": "closed"})
        program = self.start(vdj.port)
        try:
            program.wait_for(stamped("Reading VirtualDJ's history in " + self.history), 30)
            self.listings.wait_for_tick()
            self.append_entry("Song", "", int(time.time()) - 30)
            program.wait_for(b"paste the new one.\n", 30)
            self.assertEqual(program.finish(60), 0)
        finally:
            program.kill()
            vdj.stop()
        # The track it could not send is kept for the next run.
        self.assertRegex(program.out, re.escape(
            b"] Your key stopped working. It may have been replaced on your dashboard. Restart me "
            b"and paste the new one.\n") + STAMP.pattern + re.escape(
            b"1 track(s) didn't go out yet. I'll send them when you start me again within 12 "
            b"hours.\n") + b"$")
        with open(self.machine.settings_file(), "rb") as f:
            self.assertEqual(f.read(), b'{\n  "key": "",\n  "site": "%s",\n  "port": %d\n}'
                             % (self.service.url.encode(), vdj.port))
        # The key store no longer holds the key: the next start has to ask for one.
        status, out, _ = self.machine.run([])
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(BANNER + support.PROMPT), out)


if __name__ == "__main__":
    support.main(__doc__)
