#!/usr/bin/env python3
"""The key and the settings kept safe, end to end: the real program against tools/fake_service.py.

On Linux the runs share one private keyring (tools/with-keyring.sh); -reset makes a run prompt.

    key_test.py PROGRAM [TEST...]

A key that can never be sent, a service address that would send it in the clear, a settings file
that does not read, one that cannot be written, and on Linux a machine without a Secret Service
and a real terminal (a pseudo-terminal) at the key prompt. PROGRAM is the built program; a .exe runs under Wine, where the Linux-only cases are
skipped. Every case has a private machine of its own.
"""

import fcntl
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

import support
from support import BANNER, PROMPT, STAMP, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""
WINDOWS = PROGRAM.lower().endswith(".exe")

NAME = "DJ Ann"
PAGE = "https://boothline.example/ann"
CONNECTED = stamped("Connected to %s. Your page: %s" % (NAME, PAGE))
INVALID = (b"That key isn't valid. Copy it again from your boothline dashboard and paste it "
           b"here.\n")
ANY = re.compile(b".*")
STOPPED = re.compile(b"\n" + STAMP.pattern + re.escape(
    b"Stopped. Your page shows nothing new until you start me again.\n"))
NO_INPUT = stamped("No key could be read: the input has ended. Start me again with -key and your "
                   "key from your boothline dashboard.")
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/boothline-e2e-bus"}
IN_CLEAR = ("I won't send your key over plain http to %s: anyone on the way could read it. Start "
            "me with -site and an https:// address.")


class LoggingProxy:
    """A proxy on 127.0.0.1 that answers nothing and keeps what each connection sent first."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.url = "http://127.0.0.1:%d" % self.server.getsockname()[1]
        self.received = []
        self.taken = threading.Condition()  # notified with each connection taken
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            with connection:
                connection.settimeout(5)
                try:
                    data = connection.recv(65536)
                except OSError:
                    data = b""
            with self.taken:
                self.received.append(data)
                self.taken.notify_all()

    def everything(self):
        """What reached the proxy so far. Connections are taken in turn, so once a marker of our
        own has been taken, every earlier one has been."""
        with socket.create_connection(self.server.getsockname()) as marker:
            marker.sendall(b"marker")
        with self.taken:
            if not self.taken.wait_for(lambda: self.received[-1:] == [b"marker"], 10):
                raise AssertionError("the proxy took no marker")
            return self.received[:-1]

    def close(self):
        self.server.close()


class KeyTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.service = support.FakeService(["good-key"], NAME, PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def machine(self, extra_env=None):
        machine = support.Machine(PROGRAM, extra_env)
        self.addCleanup(machine.close)
        return machine

    def assertOutput(self, output, *parts):
        """The output is exactly the parts in order; a compiled pattern is matched."""
        pattern = b"".join(p.pattern if isinstance(p, re.Pattern) else re.escape(p)
                           for p in parts)
        self.assertRegex(output, re.compile(b"^" + pattern + b"$", re.S))

    def settings_path(self, machine):
        """Where the program keeps its settings in this machine."""
        if machine.windows:
            import glob
            roaming = [p for p in glob.glob(os.path.join(machine.env["WINEPREFIX"], "drive_c",
                                                         "users", "*", "AppData", "Roaming"))
                       if os.sep + "Public" + os.sep not in p]
            return os.path.join(roaming[0], "boothline", "now-playing.json")
        return os.path.join(machine.root, ".config", "boothline", "now-playing.json")

    def write_settings(self, machine, data):
        path = self.settings_path(machine)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read_settings(self, machine):
        with open(machine.settings_file(), "rb") as f:
            return f.read()

    def test_usage_the_windows_way(self):
        machine = self.machine()
        for arg in ("/?", "-?"):
            status, out, err = machine.run([arg])
            self.assertEqual((status, out), (0, b""), arg)
            self.assertTrue(err.startswith(b"Usage: boothline-now-playing"), err)

    def test_a_key_that_can_never_be_sent_is_not_tried(self):
        machine = self.machine()
        before = len(self.service.keys_sent())
        pasted = b"\x1b[200~good-key\x1b[201~\n"
        huge = b"k" * (8 << 20) + b"\n"
        started = time.monotonic()
        status, out, err = machine.sign_in(
            ["-site", self.service.url, "-key", "good-key\x1b[201~"],
            pasted + huge + b"good-key\n")
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, INVALID, PROMPT, INVALID, PROMPT, INVALID, PROMPT,
                          CONNECTED, ANY, STOPPED)
        self.assertEqual(self.service.keys_sent()[before:], ["Bearer good-key"])
        self.assertLess(time.monotonic() - started, 30, "no 15-second retries")

    def test_plain_http_to_another_computer_is_refused_before_any_request(self):
        proxy = LoggingProxy()
        self.addCleanup(proxy.close)
        # Every request for another computer would go through the proxy, which keeps it.
        machine = self.machine({"HTTP_PROXY": proxy.url, "http_proxy": proxy.url})
        other = "http://boothline.example"
        status, out, err = machine.run(["-site", other, "-key", "good-key"], timeout=30)
        self.assertEqual((status, err), (1, b""))
        self.assertOutput(out, BANNER, stamped(IN_CLEAR % other))
        self.assertIsNone(machine.settings_file(), "nothing saved")

        # Over http to this computer the key still goes, and it is saved with the address.
        status, out, err = machine.sign_in(["-site", self.service.url, "-key", "good-key"])
        self.assertEqual((status, err), (0, b""))
        # An address of another computer left by an older version: the saved key is not sent,
        # and neither the key nor the settings are touched.
        settings = b'{\n  "key": "",\n  "site": "http://user:pw@boothline.example:8080"\n}'
        self.write_settings(machine, settings)
        status, out, err = machine.run([])
        self.assertEqual((status, err), (1, b""))
        self.assertOutput(out, BANNER,
                          stamped(IN_CLEAR % "http://user:***@boothline.example:8080"))
        self.assertEqual(self.read_settings(machine), settings)
        self.assertEqual(proxy.everything(), [])
        # The key saved for that address is not sent to the one given now either: it asks.
        before = len(self.service.keys_sent())
        status, out, err = machine.sign_in(["-site", self.service.url], answers=b"good-key\n")
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, stamped(
            "Your saved key belongs to http://user:***@boothline.example:8080, so I won't send it "
            "to %s. Paste the key for that address, or start me without -site." % self.service.url),
            PROMPT, ANY, CONNECTED, ANY, STOPPED)
        self.assertEqual(self.service.keys_sent()[before:], ["Bearer good-key"])

    def test_direction_overrides_from_the_service_are_not_shown(self):
        service = support.FakeService(["good-key"], "DJ \u202eAnn\u2066", PAGE + "/\u202d\x1b[2J")
        self.addCleanup(service.stop)
        status, out, err = self.machine().sign_in(["-site", service.url, "-key", "good-key"])
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, stamped("Connected to DJ \ufffdAnn\ufffd. Your page: %s/"
                                               "\ufffd\ufffd[2J" % PAGE), ANY, STOPPED)

    def test_settings_that_do_not_read_are_told_and_replaced_whole(self):
        machine = self.machine()
        path = self.write_settings(machine, b'{\n  "key":')  # cut short by an older version
        status, out, err = machine.sign_in(["-reset", "-site", self.service.url], b"good-key\n")
        self.assertEqual((status, err), (0, b""))
        shown = (re.compile(rb'C:\\users\\[^\\]+\\AppData\\Roaming\\boothline\\now-playing\.json')
                 if machine.windows else path.encode())
        self.assertOutput(out, BANNER, STAMP, b"Couldn't read your settings (read \"", shown,
                          b'": not a JSON object). Going on without them.\n', PROMPT, CONNECTED,
                          ANY, STOPPED)
        self.assertEqual(self.read_settings(machine),
                         b'{\n  "key": "",\n  "site": "%s"\n}' % self.service.url.encode())
        self.assertEqual(os.listdir(os.path.dirname(path)), ["now-playing.json"])

    def shown_settings_path(self, machine):
        """The settings file's path as the program names it."""
        if machine.windows:
            return re.compile(
                rb'C:\\users\\[^\\]+\\AppData\\Roaming\\boothline\\now-playing\.json')
        return self.settings_path(machine).encode()

    def test_settings_that_are_no_settings_file_are_told_at_once(self):
        # A FIFO would hold a blocking read for ever and /dev/zero would fill all memory; a file
        # that large is no settings file of ours either. Each is told, and replaced at the save.
        def large(path):
            with open(path, "wb") as f:
                f.write(b'{"site": "http://127.0.0.1:1"' + b" " * 65536 + b"}")
        # Wine refuses to move a file over what is no file on Windows (access denied): there the
        # FIFO and the link stay, and the save says so.
        cases = [
            ("a FIFO", os.mkfifo, b"open", b"not a regular file", WINDOWS),
            ("a link to /dev/zero", lambda path: os.symlink("/dev/zero", path), b"open",
             b"not a regular file", WINDOWS),
            ("larger than the limit", large, b"read", b"larger than 64 KiB", False),
        ]
        for name, make, step, cause, stays in cases:
            with self.subTest(name):
                machine = self.machine()
                path = self.settings_path(machine)
                os.makedirs(os.path.dirname(path))
                make(path)
                status, out, err = machine.sign_in(["-site", self.service.url, "-key", "good-key"])
                self.assertEqual((status, err), (0, b""))
                shown = self.shown_settings_path(machine)
                kept = ((STAMP, b'Couldn\'t save your settings (replace "', shown,
                         b'": access denied).\n') if stays else ())
                self.assertOutput(out, BANNER, STAMP, b"Couldn't read your settings (" + step +
                                  b' "', shown, b'": ' + cause + b"). Going on without them.\n",
                                  *kept, CONNECTED, ANY, STOPPED)
                if not stays:
                    self.assertEqual(
                        self.read_settings(machine),
                        b'{\n  "key": "",\n  "site": "%s"\n}' % self.service.url.encode())

    def test_without_a_folder_of_its_own_nothing_is_read_or_kept(self):
        if WINDOWS:
            self.skipTest("Windows always names a folder of roaming application data")
        # No HOME, no XDG_CONFIG_HOME, and a user the password database does not know.
        machine = self.machine()
        env = dict(machine.env)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        work = os.path.join(machine.root, "work")
        planted = os.path.join(work, "boothline", "now-playing.json")
        os.makedirs(os.path.dirname(planted))
        with open(planted, "wb") as f:
            f.write(b'{"key":')  # were it read, the program would say it could not be
        proc = subprocess.Popen(
            ["unshare", "--user", "--map-user=54321"] + machine.command(
                ["-site", self.service.url, "-key", "good-key"]),
            env=env, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        program = support.Running(proc)
        try:
            program.wait_for(CONNECTED, 60)
            program.wait_for(b"\n", 5)
            program.interrupt()
            status = program.finish()
        finally:
            program.kill()
        self.assertEqual((status, program.err), (0, b""))
        self.assertOutput(program.out, BANNER,
                          stamped("Couldn't make sure I'm the only copy running (no folder of "
                                  "yours to keep the lock in). Going on; if I'm open in another "
                                  "window too, close one of them."),
                          stamped("I can't find a folder of yours to keep my settings in, so I'll "
                                  "forget them when I close."), CONNECTED, ANY, STOPPED)
        self.assertEqual(sorted(os.listdir(work)), ["boothline"])
        self.assertEqual(sorted(os.listdir(os.path.dirname(planted))), ["now-playing.json"])
        with open(planted, "rb") as f:
            self.assertEqual(f.read(), b'{"key":')

    def test_settings_that_cannot_be_written_are_told(self):
        if WINDOWS:
            self.skipTest("the settings file's place is known beforehand on Linux")
        machine = self.machine()
        folder = os.path.dirname(self.settings_path(machine))
        os.makedirs(os.path.dirname(folder))
        with open(folder, "wb"):  # a file where the settings folder belongs
            pass
        status, out, err = machine.sign_in(["-site", self.service.url, "-key", "good-key"])
        self.assertEqual((status, err), (0, b""))
        path = self.settings_path(machine).encode()
        self.assertOutput(out, BANNER,
                          stamped(b'Couldn\'t read your settings (open "%s": not a directory). '
                                  b'Going on without them.' % path),
                          STAMP, b'Couldn\'t save your settings (create "%s.tmp-' % path,
            re.compile(rb'\d+": not a directory\)\.\n'), CONNECTED, ANY, STOPPED)

    def test_without_a_secret_service_the_key_is_never_lost(self):
        if WINDOWS:
            self.skipTest("Windows always has its Credential Manager")
        machine = self.machine(NO_BUS)
        # A key kept in the file by an older version stays there, and keeps working.
        old = b'{\n  "key": "good-key",\n  "site": "%s"\n}' % self.service.url.encode()
        self.write_settings(machine, old)
        for _ in range(2):
            status, out, err = machine.sign_in([])
            self.assertEqual((status, err), (0, b""))
            self.assertOutput(out, BANNER, CONNECTED, ANY, STOPPED)
            self.assertEqual(self.read_settings(machine), old)

        # A key that only the prompt gave is not written in the clear: it is told lost.
        os.remove(machine.settings_file())
        status, out, err = machine.sign_in(["-site", self.service.url], b"good-key\n")
        self.assertEqual((status, err), (0, b""))
        self.assertOutput(out, BANNER, PROMPT, STAMP, b"Couldn't keep your key (Secret Service: ",
                          re.compile(rb"[^\n]+\)\. I'll ask for it next time\.\n"), CONNECTED,
                          ANY, STOPPED)
        self.assertEqual(self.read_settings(machine),
                         b'{\n  "key": "",\n  "site": "%s"\n}' % self.service.url.encode())

    def at_the_prompt_on_a_terminal(self):
        """Starts the program on a fresh machine with a pseudo-terminal as its standard input
        and controlling terminal (standard output stays a pipe), and waits for the prompt with
        typing hidden. Returns the machine, the program and the terminal's two ends."""
        if WINDOWS:
            self.skipTest("a pseudo-terminal is a Linux terminal")
        import pty
        import termios
        machine = self.machine()
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        self.addCleanup(os.close, terminal)

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        proc = subprocess.Popen(machine.command(["-reset", "-site", self.service.url]),
                                env=machine.env, stdin=terminal, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=take_terminal)
        program = support.Running(proc)
        self.addCleanup(program.kill)
        program.wait_for(PROMPT, 30)
        # The prompt is written first, then typing is hidden.
        deadline = time.monotonic() + 10
        while self.echo(terminal) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(self.echo(terminal), "echo is off at the prompt")
        return machine, program, controller, terminal

    def shown(self, controller):
        """What the terminal has shown so far."""
        out = b""
        os.set_blocking(controller, False)
        try:
            while True:
                out += os.read(controller, 4096)
        except (BlockingIOError, OSError):
            pass
        return out

    def echo(self, terminal):
        import termios
        return bool(termios.tcgetattr(terminal)[3] & termios.ECHO)

    def test_the_key_is_not_shown_as_it_is_typed(self):
        machine, program, controller, terminal = self.at_the_prompt_on_a_terminal()
        os.write(controller, b"good-key\n")
        program.wait_for(CONNECTED, 30)
        self.assertNotIn(b"good-key", self.shown(controller))
        self.assertTrue(self.echo(terminal), "echo is back once the key is read")
        program.interrupt()
        self.assertEqual(program.finish(), 0)
        self.assertOutput(program.out, BANNER, PROMPT, b"\n", CONNECTED, ANY, STOPPED)

    def test_ctrl_c_at_the_prompt_ends_the_program_and_gives_the_terminal_back(self):
        machine, program, controller, terminal = self.at_the_prompt_on_a_terminal()
        os.write(controller, b"half-a-k\x03")  # Ctrl+C typed at the terminal
        self.assertEqual(program.finish(), -signal.SIGINT, "ended the default way")
        self.assertTrue(self.echo(terminal), "the terminal shows typing again")
        # The prompt's line ends, so that the shell's prompt does not run on after it.
        self.assertEqual(program.out, BANNER + PROMPT + b"\n")
        self.assertIsNone(machine.settings_file(), "nothing saved")

    def test_the_end_of_input_at_the_prompt_ends_the_line_once(self):
        machine, program, controller, terminal = self.at_the_prompt_on_a_terminal()
        os.write(controller, b"\x04")  # Ctrl+D typed at the terminal
        self.assertEqual(program.finish(), 1)
        self.assertTrue(self.echo(terminal), "the terminal shows typing again")
        self.assertOutput(program.out, BANNER, PROMPT, b"\n", NO_INPUT)


if __name__ == "__main__":
    support.main(__doc__)
