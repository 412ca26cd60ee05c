"""Shared pieces of the end-to-end runs (the tests, the night, the demo and the soak): the
stand-ins, a private machine, the running program.

PROGRAM is the built program; a .exe runs under Wine in a private Wine prefix. On Linux the program
keeps its key in the Secret Service: the tests run inside tools/with-keyring.sh, the other scripts
put themselves there (in_private_keyring), so that the key goes into a private keyring.
"""

import contextlib
import ctypes
import datetime
import fcntl
import glob
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zoneinfo

TOOLS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools")
sys.path.insert(0, TOOLS)
import project  # noqa: E402

BANNER = (b"boothline now playing " + project.version().encode() + b"\n"
          b"Sends what you play in VirtualDJ to your boothline page. Leave this window open "
          b"while you play.\n\n")
PROMPT = b"Paste your key from your boothline dashboard, then press Enter: "
STAMP = re.compile(rb"\[(?:1[0-2]|[1-9]):[0-5][0-9] [ap]m\] ")
WINE = os.path.join(TOOLS, "wine.sh")


def in_private_keyring(argv):
    """Runs the calling script (argv is its sys.argv) again inside tools/with-keyring.sh, unless
    it already runs there. The key the Linux program saves then goes into a keyring that ends with
    the script: never into the user's own, which the desktop's session bus would reach."""
    if os.environ.get("BL_PRIVATE_KEYRING") == "1":
        return
    wrapper = os.path.join(TOOLS, "with-keyring.sh")
    os.execv(wrapper, [wrapper, "env", "BL_PRIVATE_KEYRING=1", sys.executable,
                       os.path.abspath(argv[0])] + argv[1:])


# The time zone the end-to-end tests give the program.
ZONE = "Europe/Berlin"


def local_text(unix_seconds):
    """A play time as the program sends it: RFC 3339 in ZONE."""
    return datetime.datetime.fromtimestamp(unix_seconds, zoneinfo.ZoneInfo(ZONE)).isoformat()


def stamped(text):
    """A pattern for one time-stamped console line."""
    if isinstance(text, str):
        text = text.encode()
    return re.compile(STAMP.pattern + re.escape(text + b"\n"))


class Standin:
    """A stand-in from tools/ on a free port of 127.0.0.1."""

    def __init__(self, script, args):
        self.proc = subprocess.Popen([sys.executable, os.path.join(TOOLS, script)] + args,
                                     stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = self.proc.stdout.readline().decode()
        match = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            self.proc.kill()
            raise RuntimeError("%s did not start: %r" % (script, line))
        self.port = int(match.group(1))
        self.url = "http://127.0.0.1:%d" % self.port

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


# The service's one endpoint, as the stand-in records its requests.
ENDPOINT = "/api/now-playing"


class FakeService(Standin):
    """tools/fake_service.py, taking the given keys and refusing every other."""

    def __init__(self, keys, name, page):
        args = ["--name", name, "--page", page]
        for key in keys:
            args += ["--key", key]
        super().__init__("fake_service.py", args)

    def script(self, *steps):
        request = urllib.request.Request(self.url + "/_control/script",
                                         data=json.dumps(list(steps)).encode(), method="POST")
        urllib.request.urlopen(request, timeout=10).read()

    def requests(self):
        """Every request to the endpoint so far, as the stand-in recorded it."""
        with urllib.request.urlopen(self.url + "/_control/requests", timeout=10) as reply:
            return [r for r in json.load(reply) if r["path"] == ENDPOINT]

    def keys_sent(self):
        return [dict(r["headers"]).get("Authorization") for r in self.requests()]

    def posts(self):
        """The bodies of the POSTs so far, as bytes."""
        return [r["body"].encode() for r in self.requests() if r["method"] == "POST"]

    def wait_for_posts(self, count, timeout):
        """Waits until the stand-in has recorded `count` POSTs: it answers a look that asks for
        more requests than it holds once they are there, or when the wait runs out. Each look
        counts from the records that the look before it returned: a POST that arrives between
        two looks is then already counted, never waited for in vain."""
        deadline = time.monotonic() + timeout
        seen = self.requests()
        while sum(r["method"] == "POST" for r in seen) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no %d posts within %ss" % (count, timeout))
            url = "%s/_control/requests?more=%d&wait=%.3f" % (self.url, len(seen), left)
            with urllib.request.urlopen(url, timeout=left + 10) as reply:
                seen = [r for r in json.load(reply) if r["path"] == ENDPOINT]


class FakeVirtualDj(Standin):
    """tools/fake_vdj.py, showing what the test writes into its state file and keeping a record
    of the queries it got."""

    def __init__(self, state, args=()):
        self.state_file = tempfile.mktemp(prefix="bl-vdj-", suffix=".json")
        self.record_file = self.state_file + ".record"
        open(self.record_file, "w").close()  # there to be watched before the first query
        self.set(state)
        super().__init__("fake_vdj.py", ["--state", self.state_file,
                                         "--record", self.record_file] + list(args))

    def set(self, state):
        with open(self.state_file + ".new", "w") as f:
            json.dump(state, f)
        os.replace(self.state_file + ".new", self.state_file)

    def queries(self, script="get_clock"):
        """When each query of `script` reached the stand-in so far, in its record's times."""
        try:
            with open(self.record_file, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        times = []
        for line in lines:
            try:
                entry = json.loads(line)
            except ValueError:  # being written: left for the next look
                continue
            if entry["script"] == script:
                times.append(entry["time"])
        return times

    def wait_for_queries(self, done, timeout, what):
        """Waits until `done(times)` holds for the times of the "get_clock" queries recorded so
        far, looking again each time the stand-in writes its record."""
        with Watch(self.record_file, Watch.IN_MODIFY) as watch:
            deadline = time.monotonic() + timeout
            while not done(self.queries()):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%s; get_clock at %s" % (what, self.queries()))
                watch.events(left)

    def wait_for_tick(self, since=None, timeout=30):
        """Waits until the program has had a whole tick after `since` (a time.time(); default
        now): each tick asks for the clock first, so the first "get_clock" that reaches the
        stand-in after `since` begins a tick that reads everything after it, and the next one
        shows that this tick has ended."""
        since = time.time() if since is None else since
        self.wait_for_queries(lambda times: len([t for t in times if t > since]) >= 2,
                              max(0, since - time.time()) + timeout,
                              "no two ticks after %.3f" % since)

    def stop(self):
        super().stop()
        os.remove(self.state_file)
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.record_file)


class Watch:
    """Linux's inotify on one file or folder: a way to wait until the program or a stand-in
    does something to it, without looking again and again. Under Wine, the program's own calls
    reach the same files."""

    IN_MODIFY = 0x2
    IN_OPEN = 0x20
    IN_ISDIR = 0x40000000
    _EVENT = struct.Struct("iIII")

    def __init__(self, path, mask):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, os.fsencode(path), mask) < 0:
            raise OSError(ctypes.get_errno(), "inotify on " + path)

    def events(self, timeout):
        """The masks of the events that came, waiting up to `timeout` seconds for the first;
        names of files in a folder are left out, so a folder's own events have no name."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return []
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return []
        masks, at = [], 0
        while at < len(data):
            _, mask, _, length = self._EVENT.unpack_from(data, at)
            at += self._EVENT.size + length
            masks.append((mask, length))
        return masks

    def close(self):
        os.close(self.fd)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class FolderWatch:
    """The listings of a folder, as inotify sees them open it: each tick that reads the history
    lists its folder once. A listing by the Windows program opens the folder twice under Wine
    (once on Linux), so the opens are counted in listings of the given program. Made before the
    program starts; `close` ends it."""

    def __init__(self, folder, program):
        self.watch = Watch(folder, Watch.IN_OPEN)
        self.opens_per_listing = 2 if program.lower().endswith(".exe") else 1
        self.opens = 0

    def _read(self, timeout):
        """Counts the opens of the folder that come within `timeout`; says whether any event
        came."""
        events = self.watch.events(timeout)
        self.opens += sum(1 for mask, length in events
                          if mask & Watch.IN_ISDIR and length == 0)  # the folder itself
        return bool(events)

    def wait_for_tick(self, timeout=30):
        """Waits until the program has had a whole tick from now on: the first listing from now
        begins a tick that reads the history after now, and the next one shows that it ended."""
        while self._read(0):  # what came before now
            pass
        until = self.opens + 2 * self.opens_per_listing
        deadline = time.monotonic() + timeout
        while self.opens < until:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no two listings of the history within %ss" % timeout)
            self._read(left)

    def close(self):
        self.watch.close()


# Wine's own processes run with their output away from our pipes.
QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


def wine_template(program, env):
    """A new Wine prefix, made once per build beside the program for every machine to copy:
    making a prefix costs Wine seconds of work, copying one a fraction of a second. Made under a
    lock, so that machines that start together make it once. Returns the prefix and the home it
    was made in: Wine links the user's Documents, Music and other folders to that home."""
    folder = os.path.join(os.path.dirname(program), "e2e-wine-template")
    prefix, home = os.path.join(folder, "wine"), os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(folder, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(prefix):
            making = tempfile.mkdtemp(dir=folder)
            wine_env = dict(env, HOME=home, WINEPREFIX=os.path.join(making, "wine"))
            wine_env.pop("TZ", None)
            os.mkdir(wine_env["WINEPREFIX"])
            try:
                subprocess.run([WINE, "cmd", "/c", "exit"], env=wine_env, timeout=120, **QUIET)
            finally:
                # The registry is written out when the server ends.
                subprocess.run(["wineserver", "-w"], env=wine_env, timeout=60, **QUIET)
            os.rename(wine_env["WINEPREFIX"], prefix)
            os.rmdir(making)
    return prefix, home


def copy_prefix(template, home, prefix, new_home):
    """The template prefix copied to `prefix`, its links to the template's home turned to
    `new_home`."""
    # Not the note of the server that made it: each machine's server is its own.
    shutil.copytree(template, prefix, symlinks=True, ignore=shutil.ignore_patterns("wineserver"))
    for folder, folders, files in os.walk(prefix):
        for name in folders + files:
            path = os.path.join(folder, name)
            if os.path.islink(path) and os.readlink(path) == home:
                os.remove(path)
                os.symlink(new_home, path)


class Machine:
    """A private home for the program: its settings folder and key store start empty."""

    def __init__(self, program, extra_env=None):
        self.program = os.path.abspath(program)
        self.windows = self.program.lower().endswith(".exe")
        self.root = tempfile.mkdtemp(prefix="bl-e2e-")
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy",
                     "NO_PROXY", "no_proxy", "ALL_PROXY", "all_proxy", "LOCALAPPDATA"):
            env.pop(name, None)
        env["HOME"] = self.root
        env.update(extra_env or {})
        if self.windows:
            env["WINEPREFIX"] = os.path.join(self.root, "wine")
            env["WINEDEBUG"] = "-all"
            copy_prefix(*wine_template(self.program, env), env["WINEPREFIX"], self.root)
            # One Wine server for the machine's whole life, as Windows keeps its services
            # running. Left to itself, Wine shuts them down after every run and starts them again
            # for the next, and a run that starts while they shut down can fail.
            subprocess.run(["wineserver", "-p"], env=env, timeout=60, **QUIET)
            try:
                # Start Wine's services with their output away from our pipes. Wine keeps the
                # zone (TZ) it started with.
                subprocess.run([WINE, "cmd", "/c", "exit"], env=env, timeout=120, **QUIET)
            except BaseException:
                subprocess.run(["wineserver", "-k"], env=env, timeout=60, **QUIET)
                raise
        self.env = env

    def command(self, args):
        return ([WINE, self.program] if self.windows else [self.program]) + list(args)

    def popen(self, args, prefix=(), **options):
        """Starts the program, after the command `prefix` if any (say, /usr/bin/time); `options`
        are subprocess.Popen's."""
        return subprocess.Popen(list(prefix) + self.command(args), env=self.env, **options)

    def run(self, args, answers=None, timeout=60):
        """Runs the program to its end; `answers` is standard input (None: closed at once)."""
        done = subprocess.run(self.command(args), env=self.env, input=answers or b"",
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def start(self, args, answers=None, keep_input=False):
        """Starts the program; `answers` is standard input (None: closed at once, unless
        `keep_input`: then it stays open, as a console's does, until the program ends)."""
        proc = self.popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
        proc.stdin.write(answers or b"")
        proc.stdin.flush()
        if not keep_input:
            proc.stdin.close()
        return Running(proc)

    def sign_in(self, args, answers=None, connected=None):
        """Runs the program until it has signed in (the "Connected to" line, or `connected`),
        then stops it with Ctrl+C. Returns the exit status, the output and the error output."""
        program = self.start(args, answers)
        try:
            program.wait_for(connected or re.compile(STAMP.pattern + rb"Connected to "), 60)
            program.wait_for(b"\n", 5)
            program.interrupt()
            status = program.finish()
        finally:
            program.kill()
        return status, program.out, program.err

    def settings_file(self):
        if self.windows:
            found = glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*",
                                           "AppData", "Roaming", "boothline", "now-playing.json"))
            return found[0] if found else None
        path = os.path.join(self.root, ".config", "boothline", "now-playing.json")
        return path if os.path.exists(path) else None

    def close(self):
        if self.windows:
            subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class Running:
    """The program running in the background; its standard output is read as it comes."""

    def __init__(self, proc):
        self.proc = proc
        self.out = b""

    def wait_for(self, pattern, timeout, count=1):
        """Reads output until `pattern` (bytes or compiled) matches it `count` times; returns the
        last match."""
        if isinstance(pattern, bytes):
            pattern = re.compile(re.escape(pattern))
        deadline = time.monotonic() + timeout
        while True:
            matches = list(pattern.finditer(self.out))
            if len(matches) >= count:
                return matches[count - 1]
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                raise AssertionError("no %r within %ss; output:\n%s"
                                     % (pattern.pattern, timeout, self.out.decode(errors="replace")))

    def _read(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], min(timeout, 0.5))
        if ready:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return False
            self.out += chunk
        return True

    def interrupt(self):
        """Ctrl+C: SIGINT, which Wine hands a console program as CTRL_C_EVENT."""
        self.proc.send_signal(signal.SIGINT)

    def finish(self, timeout=30):
        """Waits for the end; returns the exit status and the rest of the output read."""
        try:
            self.proc.wait(timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait(10)
        rest = self.proc.stdout.read()
        self.out += rest
        self.proc.stdout.close()
        if self.proc.stdin and not self.proc.stdin.closed:
            self.proc.stdin.close()
        self.err = self.proc.stderr.read()
        self.proc.stderr.close()
        return self.proc.returncode

    def kill(self):
        """Ends the program if it still runs; safe to call after finish()."""
        if self.proc.stdout.closed:
            return
        if self.proc.poll() is None:
            self.proc.kill()
        self.finish()


class Booth:
    """What a script that plays a set needs (the night, the demo, the soak): a private machine for
    PROGRAM, the stand-in of the service taking `key` (its DJ `name` and `page`) and that of
    Network Control showing `state`.

        with Booth(program, key, name, page, state) as booth:
            proc = booth.start(["-key", key, "-site", booth.service.url, ...])

    However the block is left, also by Ctrl+C, the program is ended if it still runs, then the
    stand-ins and the machine; a second Ctrl+C meanwhile is ignored, so that nothing is left
    running."""

    def __init__(self, program, key, name, page, state, vdj_args=(), extra_env=None):
        self.proc = None
        with contextlib.ExitStack() as parts:
            self.vdj = parts.enter_context(FakeVirtualDj(state, vdj_args))
            self.service = parts.enter_context(FakeService([key], name, page))
            self.machine = parts.enter_context(Machine(program, extra_env))
            self.parts = parts.pop_all()

    def start(self, args, prefix=(), **options):
        """Starts the program (see Machine.popen); it runs until the block ends, at the most."""
        self.proc = self.machine.popen(args, prefix, **options)
        return self.proc

    def __enter__(self):
        return self

    def __exit__(self, *_):
        interrupt = signal.signal(signal.SIGINT, signal.SIG_IGN)
        try:
            if self.proc and self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait(10)
            self.parts.close()
        finally:
            signal.signal(signal.SIGINT, interrupt)


def main(usage):
    """Runs the calling test script's tests, given as `script PROGRAM [TEST...]`: each TEST is a
    test method's name (test_...), so that the build runs each test on its own, side by side
    with the others; without any, all of them."""
    if len(sys.argv) < 2:
        sys.exit(usage)
    tests, names = [], set(sys.argv[2:])

    def add(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                add(test)
            elif not names or test._testMethodName in names:
                tests.append(test)

    add(unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"]))
    unknown = names - {test._testMethodName for test in tests}
    if unknown:
        sys.exit("no such test: %s" % ", ".join(sorted(unknown)))
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))
    sys.exit(0 if result.wasSuccessful() else 1)
