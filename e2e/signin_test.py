#!/usr/bin/env python3
"""Start-up and sign-in, end to end: the real program against tools/fake_service.py, in real time.

    signin_test.py PROGRAM [TEST...]

PROGRAM is the built program; a .exe runs under Wine in a private Wine prefix (its Credential
Manager and %AppData% start empty). On Linux run this inside tools/with-keyring.sh, so that the
program keeps its key in a private keyring. Every run gets the same private HOME, so that the
runs follow one another as a DJ's would: the first signs in and saves, the later ones reuse.
"""

import os
import re
import select
import stat
import subprocess
import sys
import time
import unittest

import support
from support import BANNER, PROMPT, STAMP, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""

REFUSED = (b"That key didn't work. Make a new one on your boothline dashboard and paste it "
           b"here.\n")
NAME = "DJ Caf\u00e9"
PAGE = "https://boothline.example/dj-cafe"
CONNECTED = stamped("Connected to %s. Your page: %s" % (NAME, PAGE))
NO_INPUT = stamped("No key could be read: the input has ended. Start me again with -key and your "
                   "key from your boothline dashboard.")
ANY = re.compile(b".*")
STOPPED = re.compile(b"\n" + STAMP.pattern + re.escape(
    b"Stopped. Your page shows nothing new until you start me again.\n"))


class SignInTest(unittest.TestCase):
    """One DJ's runs, in order: each step builds on what the earlier ones saved."""

    @classmethod
    def setUpClass(cls):
        cls.service = support.FakeService(["good-key"], NAME, PAGE)
        cls.machine = support.Machine(PROGRAM)

    @classmethod
    def tearDownClass(cls):
        cls.machine.close()
        cls.service.stop()

    def assertOutput(self, output, *parts):
        """The output is exactly the parts in order; a compiled pattern is matched."""
        pattern = b"".join(p.pattern if isinstance(p, re.Pattern) else re.escape(p)
                           for p in parts)
        self.assertRegex(output, re.compile(b"^" + pattern + b"$", re.S))

    def test_1_command_line_faults_end_before_the_banner(self):
        status, out, err = self.machine.run(["-port", "eighty"])
        self.assertEqual(status, 2)
        self.assertEqual(out, b"")
        self.assertTrue(err.startswith(b'invalid value "eighty" for option -port: '
                                       b'not a whole number\nUsage: boothline-now-playing'), err)
        self.assertIn(b"VirtualDJ Network Control port (found by itself on 80 or 8080; saved for "
                      b"next time)\n", err)

        # The message quotes the command line; its control characters do not reach the terminal.
        status, out, err = self.machine.run(["-port", "8\x1b]0;x\x07\x1b[2J"])
        self.assertEqual((status, out), (2, b""))
        self.assertTrue(err.startswith(b'invalid value "8\xef\xbf\xbd]0;x\xef\xbf\xbd'
                                       b'\xef\xbf\xbd[2J" for option -port: '), err)

        status, out, err = self.machine.run(["-h"])
        self.assertEqual(status, 0)
        self.assertEqual(out, b"")
        self.assertTrue(err.startswith(b"Usage: boothline-now-playing"), err)
        for help_text in (b"your boothline key (saved for next time)",
                          b"boothline address (for testing)",
                          b"VirtualDJ Network Control password, if you set one (saved for next "
                          b"time)",
                          b"VirtualDJ History folder (or VirtualDJ's own folder holding it), if it's "
                          b"somewhere unusual",
                          b"replace the saved one once it is accepted"):
            self.assertIn(help_text, err)
        self.assertIsNone(self.machine.settings_file())

    def test_2_first_run_asks_and_saves(self):
        answers = b" \n\nbad-key\r\n  good-key \r\n"
        status, out, err = self.machine.sign_in(["-site", self.service.url + "//"], answers)
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, PROMPT, PROMPT, PROMPT, REFUSED, PROMPT, CONNECTED, ANY,
                          STOPPED)
        self.assertEqual(self.service.keys_sent(), ["Bearer bad-key", "Bearer good-key"])

        path = self.machine.settings_file()
        self.assertIsNotNone(path, "the settings file was not written")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b'{\n  "key": "",\n  "site": "%s"\n}'
                             % self.service.url.encode())
        if not self.machine.windows:
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode), 0o700)

    def test_3_later_runs_use_the_saved_key_and_address(self):
        before = len(self.service.keys_sent())
        status, out, err = self.machine.sign_in([])
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, CONNECTED, ANY, STOPPED)
        self.assertEqual(self.service.keys_sent()[before:], ["Bearer good-key"])

    def test_4_too_many_requests_counts_as_signed_in(self):
        self.service.script({"status": 429, "body": '{"name":"DJ Busy","page":"p"}'})
        status, out, err = self.machine.sign_in([])
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, STAMP, b"Connected to DJ Busy. Your page: p\n", ANY,
                          STOPPED)

    def test_4b_names_from_the_service_do_not_drive_the_terminal(self):
        self.service.script({"status": 200,
                             "body": '{"name":"DJ\\u001b]0;x\\u0007Ann\\u009b2J",'
                                     '"page":"p\\r\\nq"}'})
        status, out, err = self.machine.sign_in([])
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, STAMP,
                          b"Connected to DJ\xef\xbf\xbd]0;x\xef\xbf\xbdAnn\xef\xbf\xbd2J. "
                          b"Your page: p q\n", ANY, STOPPED)

    def test_5_a_failing_service_gets_the_retry_line(self):
        self.service.script(500)
        proc = subprocess.Popen(self.machine.command([]), env=self.machine.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        out = b""
        deadline = time.monotonic() + 30
        try:
            while b"\xe2\x80\xa6\n" not in out and time.monotonic() < deadline:
                ready, _, _ = select.select([proc.stdout], [], [], 0.2)
                if ready:
                    chunk = os.read(proc.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    out += chunk
        finally:
            proc.kill()
            status = proc.wait(30)
            proc.stdout.close()
            err = proc.stderr.read()
            proc.stderr.close()
        self.assertEqual(err, b"", "exit status %s" % status)
        self.assertOutput(out, BANNER, STAMP,
                          b"Can't reach boothline (boothline said 500 Internal Server Error). "
                          b"Trying again in 15 seconds\xe2\x80\xa6\n")

    def test_6_the_end_of_input_at_the_prompt_ends_the_run(self):
        before = len(self.service.keys_sent())
        started = time.monotonic()
        status, out, err = self.machine.run(["-reset"], None, timeout=30)
        self.assertEqual(status, 1)
        self.assertEqual(err, b"")
        self.assertOutput(out, BANNER, PROMPT, b"\n", NO_INPUT)
        self.assertLess(time.monotonic() - started, 20)
        self.assertEqual(len(self.service.keys_sent()), before)

        # -reset forgot the key for that run only: it stays saved until a sign-in replaces it.
        status, out, err = self.machine.sign_in([])
        self.assertEqual(status, 0)
        self.assertOutput(out, BANNER, CONNECTED, ANY, STOPPED)


if __name__ == "__main__":
    support.main(__doc__)
