#!/usr/bin/env python3
"""VirtualDJ's folder wherever the DJ has it, end to end: the History folder of the home folder
that VirtualDJ recorded in the registry (Windows), and -history naming VirtualDJ's own folder;
what such a History folder then gives (streamed tracks, a UTF-8 line with a stray legacy byte);
tonight's playlist renamed, and the History folder deleted and begun again: each play once;
the folder found moved elsewhere (a drive back under another letter): found again, each play
once.

    history_folder_test.py PROGRAM [TEST...]
"""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

import support
from support import ZONE, local_text, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""
TURNED_OFF = stamped("VirtualDJ's history is turned off. In VirtualDJ: Settings \u2192 Options, "
                     "search writeHistory, set it to Yes.")


class HistoryFolderTest(unittest.TestCase):
    def setUp(self):
        self.service = support.FakeService(["good-key"], "DJ Ann", "https://b.example/ann")
        self.vdj = support.FakeVirtualDj({"silent": "closed"})

    def tearDown(self):
        self.vdj.stop()
        self.service.stop()

    def machine(self, extra_env=None):
        machine = support.Machine(PROGRAM, dict({"TZ": ZONE}, **(extra_env or {})))
        self.addCleanup(machine.close)
        return machine

    def start(self, machine, more=()):
        return machine.start(["-key", "good-key", "-site", self.service.url,
                              "-port", str(self.vdj.port)] + list(more))

    def watch(self, history):
        """The listings of `history`, from before the program starts."""
        listings = support.FolderWatch(history, PROGRAM)
        self.addCleanup(listings.close)
        return listings

    @staticmethod
    def register_home(machine, home, kind="REG_SZ"):
        """VirtualDJ's home folder as VirtualDJ records it in the registry (Windows)."""
        subprocess.run([support.WINE, "reg", "add", "HKCU\\Software\\VirtualDJ", "/v",
                        "HomeFolder", "/t", kind, "/d", home, "/f"], env=machine.env,
                       check=True, timeout=60, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @staticmethod
    def append(listings, history, lines):
        # The watcher's first poll, right after the reading line, takes a playlist that is
        # already there as handled: let it pass first, as VirtualDJ's own delay would.
        listings.wait_for_tick()
        with open(os.path.join(history, "2025-03-01.m3u"), "ab") as f:
            f.write(lines)

    def test_the_home_folder_recorded_in_the_registry(self):
        machine = self.machine()
        if not machine.windows:
            self.skipTest("only Windows has a registry")
        # Moved to another drive, recorded with a variable as VirtualDJ may write it.
        drive = os.path.join(machine.root, "DJ Stuff")
        history = os.path.join(drive, "VirtualDJ", "History")
        os.makedirs(history)
        machine.env["BL_DJ_DRIVE"] = "Z:" + drive.replace("/", "\\")
        self.register_home(machine, "%BL_DJ_DRIVE%\\VirtualDJ\\", "REG_EXPAND_SZ")
        with open(os.path.join(drive, "VirtualDJ", "settings.xml"), "w") as f:
            f.write("<writeHistory>no</writeHistory>")
        listings = self.watch(history)
        program = self.start(machine)
        try:
            program.wait_for(stamped("Reading VirtualDJ's history in Z:" +
                                     history.replace("/", "\\")), 30)
            program.wait_for(TURNED_OFF, 5)
            played = int(time.time()) - 60
            self.append(listings, history, b"#EXTVDJ:<lastplaytime>%d</lastplaytime><artist>Ann</artist>"
                        b"<title>Moved</title>\n" % played)
            program.wait_for(stamped("Now playing: Moved \u00b7 Ann"), 15)
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
        self.assertNotIn(b"Can't find VirtualDJ's History folder", program.out)
        self.assertEqual(self.service.posts(),
                         [b'{"tracks":[{"title":"Moved","artist":"Ann","playedAt":"'
                          + local_text(played).encode() + b'"}]}'])

    def test_history_option_naming_virtualdjs_folder(self):
        machine = self.machine()
        home = os.path.join(machine.root, "VirtualDJ")
        history = os.path.join(home, "History")
        os.makedirs(history)
        with open(os.path.join(home, "settings.xml"), "w") as f:
            f.write("<writeHistory>no</writeHistory>")
        read = history.replace("/", "\\") if machine.windows else history
        listings = self.watch(history)
        program = self.start(machine, ["-history", home])
        try:
            program.wait_for(stamped("Reading the History folder inside " + home + "."), 30)
            program.wait_for(stamped("Reading VirtualDJ's history in " + read), 5)
            program.wait_for(TURNED_OFF, 5)
            played = int(time.time()) - 60
            # A track streamed from Deezer without a title, then a UTF-8 line that a tag
            # editor gave one byte of the old code page.
            self.append(listings, history,
                        b"#EXTVDJ:<lastplaytime>%d</lastplaytime><artist>Ann</artist>\n"
                        b"netsearch://dz3135556\n"
                        b"#EXTVDJ:<lastplaytime>%d</lastplaytime><artist>Beyonc\xc3\xa9</artist>"
                        b"<title>Ol\xc3\xa9 \xb7 Edit</title>\n" % (played - 200, played))
            program.wait_for(stamped("Now playing: Ol\u00e9 \u00b7 Edit \u00b7 Beyonc\u00e9"), 15)
            listings.wait_for_tick()  # one more tick: nothing else goes out
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
        self.assertEqual(self.service.posts(),
                         [b'{"tracks":[{"title":"Ol\xc3\xa9 \xc2\xb7 Edit",'
                          b'"artist":"Beyonc\xc3\xa9","playedAt":"'
                          + local_text(played).encode() + b'"}]}'])
        self.assertEqual(program.out.count(b"Reading the History folder inside"), 1, program.out)
        self.assertNotIn(b"dz3135556", program.out)

    def test_the_folder_found_moves_elsewhere(self):
        machine = self.machine()
        # Windows: VirtualDJ's home on drive D, recorded in the registry, comes back as drive E
        # and VirtualDJ, started from there, records it anew. Linux: from Documents to the
        # local application-data folder, looked in first.
        if machine.windows:
            before = os.path.join(machine.root, "Drive D", "VirtualDJ")
            after = os.path.join(machine.root, "Drive E", "VirtualDJ")

            def shown(path):
                return "Z:" + path.replace("/", "\\")
            self.register_home(machine, shown(before) + "\\")
        else:
            before = os.path.join(machine.root, "Documents", "VirtualDJ")
            after = os.path.join(machine.root, "AppData", "Local", "VirtualDJ")

            def shown(path):
                return path
        history = os.path.join(before, "History")
        os.makedirs(history)
        listings = self.watch(history)
        program = self.start(machine)
        try:
            program.wait_for(stamped("Reading VirtualDJ's history in " + shown(history)), 30)

            def play(title):
                return b"#EXTVDJ:<lastplaytime>%d</lastplaytime><artist>Ann</artist><title>%s" \
                       b"</title>\n" % (int(time.time()), title.encode())
            self.append(listings, history, play("U1"))
            program.wait_for(stamped("Now playing: U1 \u00b7 Ann"), 15)
            os.makedirs(os.path.dirname(after), exist_ok=True)
            os.rename(before, after)
            if machine.windows:
                self.register_home(machine, shown(after) + "\\")
            with open(os.path.join(after, "History", "2025-03-01.m3u"), "ab") as f:
                f.write(play("U2") + play("U3"))
            program.wait_for(stamped("VirtualDJ's History folder moved: reading VirtualDJ's "
                                     "history in " + shown(os.path.join(after, "History"))), 90)
            program.wait_for(stamped("Now playing: U3 \u00b7 Ann"), 15)
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
        posted = [t["title"] for body in self.service.posts()
                  for t in json.loads(body)["tracks"]]
        self.assertEqual(posted, ["U1", "U2", "U3"])
        self.assertEqual(program.out.count(b"VirtualDJ's History folder moved"), 1, program.out)
        self.assertNotIn(b"VirtualDJ's History folder is gone", program.out)

    def test_tonights_playlist_renamed_or_its_folder_deleted(self):
        def rename(history, program):
            os.rename(os.path.join(history, "2025-03-01.m3u"),
                      os.path.join(history, "2025-03-01 Club Night.m3u"))

        def delete(history, program):
            shutil.rmtree(history)
            self.vdj.wait_for_tick()  # a tick has found it gone
            os.makedirs(history)

        def missing(history):
            return ("Can't find the folder given with -history: %s." % history).encode()

        # Another program answers on the port: the history is read, and each tick's query of it
        # shows when the program has had its look.
        self.vdj.set({"other": {}})
        for name, fault in (("renamed", rename), ("deleted", delete)):
            with self.subTest(name):
                before = len(self.service.posts())
                machine = self.machine()
                history = os.path.join(machine.root, "History")
                program = self.start(machine, ["-history", history])
                try:
                    # The folder comes after the start (a USB drive put in), so that the
                    # first look into it comes after the first poll: its plays are news.
                    program.wait_for(missing(history), 30)
                    os.makedirs(history)
                    program.wait_for(stamped("Reading VirtualDJ's history in " + history), 15)
                    playlist = os.path.join(history, "2025-03-01.m3u")

                    def log(titles):
                        # Each play as VirtualDJ logs it, in a playlist begun with the first.
                        lines = b""
                        for title in titles:
                            lines += b"#EXTVDJ:<lastplaytime>%d</lastplaytime><artist>Ann" \
                                     b"</artist><title>%s</title>\n" % (int(time.time()),
                                                                        title.encode())
                            with open(playlist, "wb") as f:
                                f.write(lines)
                            program.wait_for(stamped("Now playing: %s \u00b7 Ann" % title), 15)

                    log(["B1", "B2"])
                    fault(history, program)
                    log(["C1", "C2"])  # VirtualDJ's next lines begin a fresh playlist
                    program.interrupt()
                    self.assertEqual(program.finish(), 0)
                finally:
                    program.kill()
                posted = [[t["title"] for t in json.loads(body)["tracks"]]
                          for body in self.service.posts()[before:]]
                self.assertEqual(posted, [["B1"], ["B2"], ["C1"], ["C2"]])


if __name__ == "__main__":
    support.main(__doc__)
