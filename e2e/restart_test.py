#!/usr/bin/env python3
"""Plays remembered across runs, end to end: the real program started again and again against
tools/fake_vdj.py and tools/fake_service.py, in real time.

    restart_test.py PROGRAM [TEST...]
"""

import json
import os
import sys
import time
import unittest

import support
from support import ZONE, local_text, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""


def live(port):
    return stamped("Reading VirtualDJ live (Network Control on port %d). Tracks show up about 20 "
                   "seconds after they go on air." % port)


class RestartTest(unittest.TestCase):
    def setUp(self):
        self.service = support.FakeService(["good-key"], "DJ Ann", "https://b.example/ann")
        self.addCleanup(self.service.stop)
        self.machine = support.Machine(PROGRAM, {"TZ": ZONE})
        self.addCleanup(self.machine.close)
        self.history = os.path.join(self.machine.root, "VirtualDJ", "History")
        os.makedirs(self.history)
        self.listings = support.FolderWatch(self.history, PROGRAM)
        self.addCleanup(self.listings.close)
        self.reading = stamped("Reading VirtualDJ's history in " + self.history)

    def start(self, vdj):
        program = self.machine.start(["-key", "good-key", "-site", self.service.url,
                                      "-port", str(vdj.port), "-history", self.history])
        self.addCleanup(program.kill)
        return program

    def stop(self, program):
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertEqual(program.err, b"")

    def log(self, title, played, length=240):
        """VirtualDJ logs a play in tonight's playlist."""
        with open(os.path.join(self.history, "2025-03-01.m3u"), "a", encoding="utf-8") as f:
            f.write("#EXTVDJ:<lastplaytime>%d</lastplaytime><filesize>1</filesize>"
                    "<artist>Ann</artist><title>%s</title><songlength>%d.25</songlength>\n"
                    % (played, title, length))

    def titles_posted(self):
        return [[t["title"] for t in json.loads(body)["tracks"] or []]
                for body in self.service.posts()]

    def test_a_restart_in_the_middle_of_a_track_read_live(self):
        deck = {"loaded": True, "audible": True, "title": "One", "artist": "Ann"}
        vdj = support.FakeVirtualDj({"decks": {"1": deck}})
        self.addCleanup(vdj.stop)
        program = self.start(vdj)
        program.wait_for(stamped("Now playing: One \u00b7 Ann"), 60)
        self.stop(program)

        # One plays on past the 20 s that live reading waits: not posted again.
        program = self.start(vdj)
        program.wait_for(live(vdj.port), 30)
        vdj.wait_for_tick(since=time.time() + 21)
        self.assertEqual(self.titles_posted(), [["One"]])
        vdj.set({"decks": {"1": dict(deck, title="Two")}})
        program.wait_for(stamped("Now playing: Two \u00b7 Ann"), 60)
        self.stop(program)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])

    def test_a_restart_in_the_middle_of_a_track_read_from_the_history(self):
        vdj = support.FakeVirtualDj({"silent": "closed"})
        self.addCleanup(vdj.stop)
        program = self.start(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        played = int(time.time())
        self.log("One", played)
        program.wait_for(stamped("Now playing: One \u00b7 Ann"), 30)
        self.stop(program)

        program = self.start(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        self.listings.wait_for_tick()
        self.assertEqual(self.titles_posted(), [["One"]])
        self.log("Two", int(time.time()))
        program.wait_for(stamped("Now playing: Two \u00b7 Ann"), 30)
        self.stop(program)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])

    def test_a_start_after_the_track_on_air_was_logged_posts_it_with_its_time(self):
        now = int(time.time())
        self.log("Over", now - 1200, 300)
        self.log("On Air", now - 60, 300)
        vdj = support.FakeVirtualDj({"silent": "closed"})
        self.addCleanup(vdj.stop)
        program = self.start(vdj)
        program.wait_for(stamped("Now playing: On Air \u00b7 Ann"), 30)
        self.listings.wait_for_tick()
        self.stop(program)
        self.assertEqual(self.service.posts(), [
            b'{"tracks":[{"title":"On Air","artist":"Ann","playedAt":"'
            + local_text(now - 60).encode() + b'"}]}'])

    def test_a_track_not_sent_goes_with_the_next_run(self):
        self.service.script(*[{"status": 503, "method": "POST"}] * 3)
        vdj = support.FakeVirtualDj({"silent": "closed"})
        self.addCleanup(vdj.stop)
        program = self.start(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        # Over before the next start: only the kept track can bring it then.
        self.log("Kept", int(time.time()) - 250, 240)
        program.wait_for(b"] Couldn't send (boothline said 503", 30)
        self.stop(program)
        self.assertIn(b"] 1 track(s) didn't go out yet. I'll send them when you start me again "
                      b"within 12 hours.\n", program.out)

        program = self.start(vdj)
        program.wait_for(stamped("Now playing: Kept \u00b7 Ann"), 90)
        self.stop(program)
        posts = self.service.posts()
        self.assertEqual(len(set(posts)), 1, posts)  # every try the same, with the same playedAt
        self.assertNotIn(b"didn't go out yet", program.out)

    def test_virtualdj_opened_again_logs_its_song_again(self):
        # Read from the history: logged again with the same time, then with a new one.
        vdj = support.FakeVirtualDj({"silent": "closed"})
        self.addCleanup(vdj.stop)
        program = self.start(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        played = int(time.time())
        self.log("One", played)
        program.wait_for(stamped("Now playing: One \u00b7 Ann"), 30)
        self.log("One", played)
        self.listings.wait_for_tick()
        self.log("One", int(time.time()))
        self.listings.wait_for_tick()
        self.log("Two", int(time.time()))
        program.wait_for(stamped("Now playing: Two \u00b7 Ann"), 30)
        self.stop(program)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])

    def test_virtualdj_opened_again_logs_the_song_read_live_again(self):
        deck = {"loaded": True, "audible": True, "title": "One", "artist": "Ann"}
        vdj = support.FakeVirtualDj({"decks": {"1": deck}})
        self.addCleanup(vdj.stop)
        program = self.start(vdj)
        program.wait_for(live(vdj.port), 30)
        on_air = int(time.time())
        program.wait_for(stamped("Now playing: One \u00b7 Ann"), 60)
        # VirtualDJ closes, and opened again logs One once more, with a new time.
        vdj.set({"silent": "closed"})
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        self.log("One", on_air)
        self.listings.wait_for_tick()
        self.log("One", int(time.time()))
        self.listings.wait_for_tick()
        self.log("Two", int(time.time()))
        program.wait_for(stamped("Now playing: Two \u00b7 Ann"), 30)
        self.stop(program)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])


if __name__ == "__main__":
    support.main(__doc__)
