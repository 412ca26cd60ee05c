#!/usr/bin/env python3
"""What a DJ gives once, end to end: the real program against the stand-ins, run after run on one
machine. A Network Control port and password given once stay for the runs after it (the password
in the key store, in no file); options typed the Windows way; the saved key kept for the address
it signed in to; on Linux the key and the password blanked out of the command line that every
account can read.

    set_once_test.py PROGRAM [TEST...]

PROGRAM is the built program; a .exe runs under Wine, where the Linux-only case is skipped.
Every case has a private machine of its own.
"""

import os
import stat
import subprocess
import sys
import unittest

import support
from loop_test import live
from support import stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""
WINDOWS = PROGRAM.lower().endswith(".exe")

NAME = "DJ Ann"
PAGE = "https://b.example/ann"
CONNECTED = stamped("Connected to %s. Your page: %s" % (NAME, PAGE))
PASSWORD = "s3cret pw"
DECK = {"decks": {"1": {"loaded": True, "audible": True, "title": "Blue Monday",
                        "artist": "New Order"}}}


class SetOnceTest(unittest.TestCase):
    def setUp(self):
        self.service = support.FakeService(["good-key"], NAME, PAGE)
        self.addCleanup(self.service.stop)
        self.machine = support.Machine(PROGRAM)
        self.addCleanup(self.machine.close)

    def vdj(self, *args):
        vdj = support.FakeVirtualDj(DECK, list(args))
        self.addCleanup(vdj.stop)
        return vdj

    def start(self, args, answers=None):
        program = self.machine.start(args, answers)
        self.addCleanup(program.kill)
        return program

    def until(self, program, pattern, timeout=60):
        """Waits for `pattern`, then Ctrl+C; the run must end well."""
        program.wait_for(pattern, timeout)
        program.interrupt()
        self.assertEqual(program.finish(), 0, program.out)

    def files_holding(self, secret):
        """Every file of the machine (its home, and under Wine its prefix) that holds `secret`."""
        found = []
        for folder, _, names in os.walk(self.machine.root):
            for name in names:
                path = os.path.join(folder, name)
                if not stat.S_ISREG(os.lstat(path).st_mode):
                    continue  # a link leads out of the machine; a FIFO would never end
                with open(path, "rb") as f:
                    if secret in f.read():
                        found.append(path)
        return found

    def test_a_password_given_once_reads_live_from_then_on(self):
        vdj = self.vdj("--password", PASSWORD)
        self.until(self.start(["-key", "good-key", "-site", self.service.url,
                               "-port", str(vdj.port), "-password", PASSWORD]), live(vdj.port))
        # As after a double-click: no option at all but the test's own address.
        program = self.start(["-site", self.service.url])
        self.until(program, live(vdj.port))
        self.assertNotIn(b"password", program.out)
        self.assertIn(b'"port": %d' % vdj.port, open(self.machine.settings_file(), "rb").read())
        self.assertEqual(self.files_holding(PASSWORD.encode()), [])
        self.assertEqual(self.files_holding(PASSWORD.encode("utf-16-le")), [])

        # Forgotten, it is sent no more: Network Control asks for it.
        self.until(self.start(["-site", self.service.url, "-forget-password"]),
                   stamped("VirtualDJ's Network Control wants a password. Start me with "
                           "-password and the password set in the plug-in."))

    def test_options_typed_the_windows_way(self):
        vdj = self.vdj()
        program = self.start(["/key", "good-key", "/site", self.service.url,
                              "/port", str(vdj.port), "stray", "words"])
        self.until(program, live(vdj.port))
        self.assertRegex(program.out, stamped(
            'I didn\'t use "stray" "words" at the end of the command line. Each option starts '
            'with -, as in -port 8081, and a value with spaces goes in quotes.'))

    @unittest.skipUnless(WINDOWS, "the command line as Windows splits it")
    def test_a_backslash_before_a_closing_quote_is_said(self):
        # A batch file hands the program the line as typed; Windows' own rules split it.
        batch = os.path.join(self.machine.root, "start.bat")
        with open(batch, "w") as f:
            f.write('"Z:%s" -history "C:\\VirtualDJ\\History\\" -port 8099\r\n'
                    % self.machine.program.replace("/", "\\"))
        done = subprocess.run([support.WINE, "cmd", "/c", "Z:" + batch.replace("/", "\\")],
                              env=self.machine.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b'the value of -history holds a quote (C:\\VirtualDJ\\History" -port 8099): '
                      b'a backslash just before a closing quote keeps the quote open, so the rest '
                      b'of the line joined the value. Leave that backslash out: -history '
                      b'"C:\\VirtualDJ\\History"', done.stderr)

    def test_a_second_site_does_not_receive_the_saved_key(self):
        other = support.FakeService(["other-key"], NAME, PAGE)
        self.addCleanup(other.stop)
        vdj = self.vdj()
        self.until(self.start(["-key", "good-key", "-site", self.service.url,
                               "-port", str(vdj.port)]), CONNECTED)

        # Another address: asked for a key of its own, which the input cannot give.
        status, out, _ = self.machine.run(["-site", other.url])
        self.assertEqual(status, 1, out)
        self.assertRegex(out, stamped(
            "Your saved key belongs to %s, so I won't send it to %s. Paste the key for that "
            "address, or start me without -site." % (self.service.url, other.url)))
        self.assertEqual(other.keys_sent(), [])
        self.assertIn(self.service.url.encode(), open(self.machine.settings_file(), "rb").read())

        # The saved key still goes to its own service.
        before = len(self.service.keys_sent())
        self.until(self.start(["-site", self.service.url, "-port", str(vdj.port)]), CONNECTED)
        self.assertEqual(self.service.keys_sent()[before:][:1], ["Bearer good-key"])

    @unittest.skipIf(WINDOWS, "Linux shows every process's command line to every account")
    def test_the_command_line_shows_neither_key_nor_password(self):
        vdj = self.vdj("--password", PASSWORD)
        program = self.start(["-key", "good-key", "-site", self.service.url,
                              "-port", str(vdj.port), "-password=" + PASSWORD])
        program.wait_for(live(vdj.port), 60)
        with open("/proc/%d/cmdline" % program.proc.pid, "rb") as f:
            shown = f.read()
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertNotIn(b"good-key", shown)
        self.assertNotIn(PASSWORD.encode(), shown)
        self.assertEqual(shown.rstrip(b"\0").split(b"\0")[1:],
                         [b"-key", b"", b"-site", self.service.url.encode(),
                          b"-port", str(vdj.port).encode(), b"-password="])


if __name__ == "__main__":
    support.main(__doc__)
