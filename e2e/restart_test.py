#!/usr/bin/env python3
"""Plays remembered across runs, end to end: the real program started again and again against
tools/fake_vdj.py and tools/fake_service.py, in real time.

    restart_test.py PROGRAM [TEST...]
"""

import time

import support
from loop_test import LoopCase, live
from support import local_text, stamped


class RestartTest(LoopCase):
    def setUp(self):
        super().setUp()
        self.reading = stamped("Reading VirtualDJ's history in " + self.history)

    def again(self, vdj):
        """Starts the program (again); it ends with the test."""
        program = self.start(vdj.port)
        self.addCleanup(program.kill)
        return program

    def stop(self, program):
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertEqual(program.err, b"")

    def log(self, title, played, length=240.25):
        self.append_entry(title, "Ann", played, length=length)

    def history_posted(self, title):
        """Starts the program on a Network Control that stays closed, and has VirtualDJ log
        `title` once the program reads the history. Returns the stand-in, the program and the
        play's time."""
        vdj = support.FakeVirtualDj({"silent": "closed"})
        self.addCleanup(vdj.stop)
        program = self.again(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        played = int(time.time())
        self.log(title, played)
        program.wait_for(stamped("Now playing: %s \u00b7 Ann" % title), 30)
        return vdj, program, played

    def two_after_one(self, program):
        """VirtualDJ logs Two: it goes out, and only One went out before it."""
        self.log("Two", int(time.time()))
        program.wait_for(stamped("Now playing: Two \u00b7 Ann"), 30)
        self.stop(program)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])

    def test_a_restart_in_the_middle_of_a_track_read_live(self):
        deck = {"loaded": True, "audible": True, "title": "One", "artist": "Ann"}
        vdj, program, _ = self.posted_live(deck)
        self.stop(program)

        # One plays on past the 20 s that live reading waits: not posted again.
        program = self.again(vdj)
        program.wait_for(live(vdj.port), 30)
        vdj.wait_for_tick(since=time.time() + 21)
        self.assertEqual(self.titles_posted(), [["One"]])
        vdj.set({"decks": {"1": dict(deck, title="Two")}})
        program.wait_for(stamped("Now playing: Two \u00b7 Ann"), 60)
        self.stop(program)
        self.assertEqual(self.titles_posted(), [["One"], ["Two"]])

    def test_a_restart_in_the_middle_of_a_track_read_from_the_history(self):
        vdj, program, _ = self.history_posted("One")
        self.stop(program)

        program = self.again(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        self.listings.wait_for_tick()
        self.assertEqual(self.titles_posted(), [["One"]])
        self.two_after_one(program)

    def test_a_start_after_the_track_on_air_was_logged_posts_it_with_its_time(self):
        now = int(time.time())
        self.log("Over", now - 1200, 300)
        self.log("On Air", now - 60, 300)
        vdj = support.FakeVirtualDj({"silent": "closed"})
        self.addCleanup(vdj.stop)
        program = self.again(vdj)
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
        program = self.again(vdj)
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        # Over before the next start: only the kept track can bring it then.
        self.log("Kept", int(time.time()) - 250, 240)
        program.wait_for(b"] Couldn't send (boothline said 503", 30)
        self.stop(program)
        self.assertIn(b"] 1 track(s) didn't go out yet. I'll send them when you start me again "
                      b"within 12 hours.\n", program.out)

        program = self.again(vdj)
        program.wait_for(stamped("Now playing: Kept \u00b7 Ann"), 90)
        self.stop(program)
        posts = self.service.posts()
        self.assertEqual(len(set(posts)), 1, posts)  # every try the same, with the same playedAt
        self.assertNotIn(b"didn't go out yet", program.out)

    def test_virtualdj_opened_again_logs_its_song_again(self):
        # Read from the history: logged again with the same time, then with a new one.
        _, program, played = self.history_posted("One")
        for again in (played, int(time.time())):
            self.log("One", again)
            self.listings.wait_for_tick()
        self.two_after_one(program)

    def test_virtualdj_opened_again_logs_the_song_read_live_again(self):
        deck = {"loaded": True, "audible": True, "title": "One", "artist": "Ann"}
        vdj, program, on_air = self.posted_live(deck)
        # VirtualDJ closes, and opened again logs One once more, with a new time.
        vdj.set({"silent": "closed"})
        program.wait_for(self.reading, 30)
        self.listings.wait_for_tick()
        for again in (int(on_air), int(time.time())):
            self.log("One", again)
            self.listings.wait_for_tick()
        self.two_after_one(program)


if __name__ == "__main__":
    support.main(__doc__)
