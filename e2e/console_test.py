#!/usr/bin/env python3
"""The program as a DJ meets it at the console, end to end: one copy at a time, words of the
command line left unused, Ctrl+C that ends the run at once in every state, and on Windows a window
opened for the program alone that stays until Enter. A terminal of its own (a pseudo-terminal)
stands in for that window: Wine gives a program started on one a console of its own, as a
double-click does on Windows; started through cmd, the program shares it.

    console_test.py PROGRAM [TEST...]
"""

import fcntl
import os
import pty
import re
import select
import socket
import subprocess
import sys
import time
import unittest

import support
from support import BANNER, PROMPT, STAMP, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""

CONNECTED = stamped("Connected to DJ Ann. Your page: https://b.example/ann")
ANOTHER_COPY = re.compile(STAMP.pattern + re.escape(
    b"I'm already running in another window. Close this one; the other keeps your page up to "
    b"date.\n") + b"$")
STOPPED = re.compile(b"\n" + STAMP.pattern +
                     re.escape(b"Stopped. Your page shows nothing new until you start me again.\n")
                     + b"$")
HISTORY = re.compile(STAMP.pattern + rb"Reading VirtualDJ's history in [^\n]*\n")


def closed_port():
    """A port on 127.0.0.1 on which nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


PRESS_ENTER = b"Press Enter to close this window."


def in_window(command, env):
    """Runs `command` on a terminal of its own until it ends or waits for Enter a second, then
    presses Enter. Returns the exit status, what it wrote, and whether it waited."""
    main, other = pty.openpty()
    proc = subprocess.Popen(command, env=env, stdin=other, stdout=other, stderr=other)
    os.close(other)
    out, waited = b"", False
    deadline = time.monotonic() + 60
    try:
        while proc.poll() is None and time.monotonic() < deadline:
            ready, _, _ = select.select([main], [], [], 0.2)
            if ready:
                try:
                    out += os.read(main, 65536)
                except OSError:
                    break
            if PRESS_ENTER in out and not waited:
                time.sleep(1)
                waited = proc.poll() is None
                os.write(main, b"\r")
        return proc.wait(10), out, waited
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(10)
        os.close(main)


# How long Ctrl+C may take to end the run, whatever the program waits for.
AT_ONCE = 2.0


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.service = support.FakeService(["good-key"], "DJ Ann", "https://b.example/ann")
        self.machine = support.Machine(PROGRAM)
        self.history = os.path.join(self.machine.root, "VirtualDJ", "History")
        os.makedirs(self.history)
        self.running = []

    def tearDown(self):
        for program in self.running:
            program.kill()
        self.machine.close()
        self.service.stop()

    def args(self, vdj_port=None, site=None):
        """A night's command line; Network Control on a port where nothing answers."""
        return ["-key", "good-key", "-site", site or self.service.url,
                "-port", str(vdj_port or closed_port()), "-history", self.history]

    def start(self, args, keep_input=False):
        program = self.machine.start(args, keep_input=keep_input)
        self.running.append(program)
        return program

    def stop_at_once(self, program):
        """Ctrl+C; returns the exit status once the program has ended, which must be soon."""
        program.interrupt()
        started = time.monotonic()
        status = program.finish(timeout=10)
        took = time.monotonic() - started
        self.assertLess(took, AT_ONCE, "Ctrl+C took %.1f s; output:\n%s"
                        % (took, program.out.decode(errors="replace")))
        return status

    def test_a_second_copy_ends_and_the_first_goes_on(self):
        first = self.start(self.args())
        first.wait_for(CONNECTED, 60)
        sign_ins = len(self.service.keys_sent())

        status, out, err = self.machine.run(self.args(), timeout=60)
        self.assertEqual((status, err), (1, b""))
        self.assertRegex(out, b"^" + ANOTHER_COPY.pattern)
        self.assertEqual(len(self.service.keys_sent()), sign_ins, "the second copy signed in")

        # The usage and a rejected command line need no claim.
        status, out, err = self.machine.run(["-h"], timeout=60)
        self.assertEqual((status, out), (0, b""))
        self.assertIn(b"Usage: ", err)
        status, out, err = self.machine.run(["-port", "eighty"], timeout=60)
        self.assertEqual((status, out), (2, b""))
        self.assertIn(b"invalid value \"eighty\" for option -port", err)

        self.assertNotIn(b"already running", first.out)
        self.assertEqual(self.stop_at_once(first), 0)
        self.assertRegex(first.out, STOPPED)

    def test_a_copy_that_was_killed_does_not_keep_the_next_from_starting(self):
        first = self.start(self.args())
        first.wait_for(CONNECTED, 60)
        first.proc.kill()  # SIGKILL: nothing of the program runs at its end
        first.finish()

        second = self.start(self.args())
        second.wait_for(CONNECTED, 60)
        self.assertEqual(self.stop_at_once(second), 0)
        self.assertNotIn(b"already running", second.out)

    def test_a_lock_of_another_account_does_not_keep_the_program_from_running(self):
        if self.machine.windows:
            self.skipTest("a mutex of another account's is made in the Windows unit tests")
        if os.geteuid() != 0:
            self.skipTest("only the administrator can give a file to another account")
        # Another account made the lock file first, open to all, and holds its lock.
        run = os.path.join(self.machine.root, "run")
        os.mkdir(run, 0o700)
        lock = os.path.join(run, "boothline-now-playing.lock")
        with open(lock, "wb"):
            pass
        os.chmod(lock, 0o666)
        os.chown(lock, 54321, 54321)
        with open(lock, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            self.machine.env["XDG_RUNTIME_DIR"] = run
            program = self.start(self.args())
            program.wait_for(CONNECTED, 60)
            self.assertEqual(self.stop_at_once(program), 0)
        self.assertRegex(program.out, b"^" + re.escape(BANNER) + stamped(
            'Couldn\'t make sure I\'m the only copy running (lock "%s": not a file of yours '
            'alone). Going on; if I\'m open in another window too, close one of them.'
            % lock).pattern)

    def test_words_left_unused_are_counted_not_shown(self):
        # A password with a blank, not in quotes: "secret", "-port" and "9502" are left over.
        program = self.start(["-key", "good-key", "-site", self.service.url, "-history",
                              self.history, "-password", "my", "secret", "-port", "9502"])
        program.wait_for(CONNECTED, 60)
        self.assertRegex(program.out, b"^" + re.escape(BANNER) + stamped(
            "I didn't use the last 3 words of the command line. They follow your -password and "
            "may be part of it, so I don't show them. Put a value with spaces in quotes, as "
            "-password \"words with spaces\".").pattern + CONNECTED.pattern)
        self.assertEqual(self.stop_at_once(program), 0)
        self.assertNotIn(b"secret", program.out)

    def test_a_window_of_its_own_keeps_the_last_lines_until_enter(self):
        first = self.start(self.args())
        first.wait_for(CONNECTED, 60)
        for args, status, last in ((["-h"], 0, b"replace the saved one once it is accepted"),
                                   (["-port", "eighty"], 2, b"replace the saved one once it is accepted"),
                                   (self.args(), 1, b"already running in another window.")):
            with self.subTest(args=args):
                status_seen, out, waited = in_window(self.machine.command(args), self.machine.env)
                self.assertEqual(status_seen, status)
                self.assertIn(last, out)
                # On Windows alone in its console: the last line asks for Enter, and the program
                # waits for it. Never on Linux.
                self.assertEqual(waited, self.machine.windows, out)
                self.assertEqual(PRESS_ENTER in out, self.machine.windows, out)
                if self.machine.windows:
                    self.assertLess(out.index(last), out.index(PRESS_ENTER))
        self.stop_at_once(first)

        if self.machine.windows:
            # Started from a console window (cmd), the window stays anyway: no question.
            program = "Z:" + self.machine.program.replace("/", "\\")
            status, out, waited = in_window([support.WINE, "cmd", "/c", program, "-h"],
                                            self.machine.env)
            self.assertEqual((status, waited), (0, False))
            self.assertIn(b"replace the saved one once it is accepted", out)
            self.assertNotIn(PRESS_ENTER, out)

    def test_ctrl_c_during_a_slow_post(self):
        # The service takes 30 s to answer the post; Ctrl+C abandons it.
        self.service.script({"delay": 30, "method": "POST"})
        listings = support.FolderWatch(self.history, PROGRAM)
        self.addCleanup(listings.close)
        program = self.start(self.args())
        program.wait_for(HISTORY, 60)
        listings.wait_for_tick()  # the watcher's first poll takes what the playlist holds as handled
        with open(os.path.join(self.history, "2025-03-01.m3u"), "a", encoding="utf-8") as f:
            f.write("#EXTVDJ:<time>21:04</time><lastplaytime>%d</lastplaytime>"
                    "<artist>Ann</artist><title>One</title>\n" % int(time.time()))
        # The service has the post: the program waits for its answer.
        self.service.wait_for_posts(1, 15)

        self.assertEqual(self.stop_at_once(program), 0)
        # What the abandoned post carried is kept for the next run.
        self.assertRegex(program.out, HISTORY.pattern + STOPPED.pattern[:-1] + STAMP.pattern
                         + re.escape(b"1 track(s) didn't go out yet. I'll send them when you "
                                     b"start me again within 12 hours.\n") + b"$")
        self.assertEqual(program.err, b"")

    def test_ctrl_c_during_a_network_control_query(self):
        # Network Control takes every query and answers none: each "get_clock" waits 1.5 s.
        vdj = support.FakeVirtualDj({"silent": "hang"})
        try:
            program = self.start(self.args(vdj.port))
            program.wait_for(CONNECTED, 60)
            # The stand-in has the first tick's query: the program waits for its answer.
            vdj.wait_for_queries(bool, 30, "no query came")
            self.assertEqual(self.stop_at_once(program), 0)
            # The abandoned query says nothing about reading modes.
            self.assertRegex(program.out, CONNECTED.pattern + STOPPED.pattern)
        finally:
            vdj.stop()

    def test_ctrl_c_during_the_sign_in_wait_and_at_the_prompt(self):
        # Ctrl+C before the run has begun ends the program the platform's default way, at once.
        program = self.start(self.args(site="http://127.0.0.1:%d" % closed_port()))
        program.wait_for(b"Trying again in 15 seconds\xe2\x80\xa6\n", 60)
        self.stop_at_once(program)
        self.assertNotIn(b"Connected", program.out)

        program = self.start(["-reset", "-site", self.service.url], keep_input=True)
        program.wait_for(PROMPT, 60)  # the last words before the program reads the key
        self.stop_at_once(program)
        self.assertEqual(program.out, BANNER + PROMPT)


if __name__ == "__main__":
    support.main(__doc__)
