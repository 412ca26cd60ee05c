#!/usr/bin/env python3
"""The installer under Wine: the release's .msi (tools/package.py) installed, upgraded and removed
with Wine's msiexec, silently, as a DJ's computer would run it, and its tables read with msiinfo.

A DJ who installs, starts the program from the Start menu, lets it start with Windows, runs a
newer installer and at last uninstalls it from Settings, must find the program, its shortcut and
its Run value where Windows looks for them, one entry in the installed apps, and the saved
settings and key still there after every step but removal, and after removal too.

What Wine cannot show: Settings -> Apps itself (the entry it reads is checked instead), the
prompt for administrator rights that a per-user package never asks for (the package's flag that
it needs none is checked instead), and SmartScreen on a downloaded installer.

Usage: installer_test.py EXE VERSION
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import support  # noqa: E402
from resources_test import PeFile, RT_VERSION, version_info  # noqa: E402

NAME = "boothline now playing"
UPGRADE_CODE = "{6F1F3B7C-2D7E-4B8E-9C3A-5E0B8A4D2C61}"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEYS = [root + r"\Software\Microsoft\Windows\CurrentVersion\Uninstall"
                  for root in ("HKCU", "HKLM")]
CONNECTED = re.compile(support.STAMP.pattern + rb"Connected to DJ Ann\. ")
ALREADY = b"I'm already running in another window."


def older(version):
    """A version number just below `version`."""
    major, minor, patch = (int(n) for n in version.split("."))
    if patch:
        return "%d.%d.%d" % (major, minor, patch - 1)
    return "%d.%d.0" % (major, minor - 1) if minor else "%d.99.0" % (major - 1)


def package(exe, version, out):
    """The release for `version` in `out`: the zip and the .msi, as tools/package.sh packs it."""
    build = os.path.dirname(exe)
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "package.py"), exe,
                    os.path.join(build, "windows", "boothline-now-playing.ico"),
                    os.path.join(ROOT, "README.md"), version, "1765800000", out],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(out, "boothline-now-playing-%s-windows-x64.msi" % version)


def msi_table(msi, table):
    """A table of the .msi as msiinfo exports it: a list of rows, each a list of columns. The
    streams of a table (the Icon's) msiinfo writes into files beside the .msi."""
    text = subprocess.run(["msiinfo", "export", os.path.abspath(msi), table], check=True,
                          cwd=os.path.dirname(os.path.abspath(msi)), stdout=subprocess.PIPE,
                          text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:]]


def msi_summary(msi):
    text = subprocess.run(["msiinfo", "suminfo", msi], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)


def link_target(path):
    """The local path a shell link (.lnk) points at: its LinkInfo's LocalBasePath."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if not flags & 0x2:  # HasLinkInfo
        return None
    base = struct.unpack_from("<I", data, at + 16)[0]
    return data[at + base:data.index(b"\0", at + base)].decode("latin-1")


class Installer(unittest.TestCase):
    exe = None
    version = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="bl-msi-")
        cls.old = package(cls.exe, older(cls.version), os.path.join(cls.folder, "old"))
        cls.new = package(cls.exe, cls.version, os.path.join(cls.folder, "new"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_tables_name_the_product(self):
        with open(self.exe, "rb") as f:
            company = version_info(PeFile(f.read()).resources[RT_VERSION][1])[1]["CompanyName"]
        codes = []
        for msi, version in ((self.old, older(self.version)), (self.new, self.version)):
            with self.subTest(version):
                props = dict(msi_table(msi, "Property"))
                self.assertEqual(props["ProductName"], NAME)
                self.assertEqual(props["ProductVersion"], version)
                self.assertEqual(props["Manufacturer"], company)
                self.assertEqual(props["UpgradeCode"].upper(), UPGRADE_CODE)
                self.assertIn([props["ARPPRODUCTICON"]], [row[:1] for row in msi_table(msi, "Icon")])
                summary = msi_summary(msi)
                # Word count bit 3: no administrator rights needed, so Windows asks for none.
                self.assertTrue(int(summary["Source"].split()[0]) & 8, summary["Source"])
                codes.append((props["ProductCode"], summary["Revision number (UUID)"]))
        # Each version is a product of its own under the one upgrade code, each package its own.
        self.assertNotEqual(codes[0][0], codes[1][0])
        self.assertNotEqual(codes[0][1], codes[1][1])

    def test_install_upgrade_and_removal(self):
        with support.Machine(self.exe) as machine:
            self.machine = machine
            local = self.wine("cmd", "/c", "echo", "%LOCALAPPDATA%")[1].strip()
            installed = local + "\\Programs\\boothline now playing\\boothline-now-playing.exe"
            folder = self.unix(os.path.dirname(installed.replace("\\", "/")))
            program = os.path.join(folder, "boothline-now-playing.exe")
            shortcut = self.unix(self.wine("cmd", "/c", "echo", "%APPDATA%")[1].strip().replace(
                "\\", "/") + "/Microsoft/Windows/Start Menu/Programs/boothline now playing.lnk")

            with support.FakeService(["demo-key"], "DJ Ann", "https://boothline.example/ann") \
                    as service:
                # Installed without the start with Windows.
                self.msiexec("/i", self.old)
                self.assertEqual(sorted(os.listdir(folder)),
                                 ["README.txt", "boothline-now-playing.exe"])
                with open(os.path.join(folder, "README.txt"), "rb") as f:
                    self.assertTrue(f.read().startswith(
                        b"\xef\xbb\xbfboothline now playing " + older(self.version).encode()))
                usage = self.start(program, ["-h"])
                self.assertEqual(usage.finish(), 0)
                self.assertIn(b"Usage: boothline-now-playing", usage.out + usage.err, usage.err)
                self.assertEqual(link_target(shortcut), installed)
                self.assertIsNone(self.run_value())
                self.assertEqual(self.products(), [older(self.version)])

                # The installed program signs in: the settings and the key are saved.
                self.sign_in(program, ["-site", service.url, "-key", "demo-key"])
                settings = machine.settings_file()
                with open(settings, "rb") as f:
                    saved = f.read()

                # Switched on later by running the installer again with the property.
                self.msiexec("/i", self.old, "STARTWITHWINDOWS=1")
                self.assertEqual(self.run_value(), '"%s"' % installed)

                # The newer version replaces the older in place and keeps the choice, the
                # settings and the key.
                self.msiexec("/i", self.new)
                self.assertEqual(self.products(), [self.version])
                self.assertEqual(self.run_value(), '"%s"' % installed)
                self.assertEqual(link_target(shortcut), installed)
                with open(settings, "rb") as f:
                    self.assertEqual(f.read(), saved)
                first = self.start(program)
                try:
                    first.wait_for(CONNECTED, 60)
                    # Another copy, from another folder (an unpacked zip), does not run beside it.
                    status, out, _ = machine.run([])
                    self.assertEqual(status, 1)
                    self.assertIn(ALREADY, out)
                    first.interrupt()
                    first.finish()
                finally:
                    first.kill()

                # An older version never replaces a newer one.
                status, _ = self.wine("msiexec", "/i", self.windows(self.old), "/qn")
                self.assertNotEqual(status, 0)
                self.assertEqual(self.products(), [self.version])

                # Switched off and on again by the property.
                self.msiexec("/i", self.new, "STARTWITHWINDOWS=0")
                self.assertIsNone(self.run_value())
                self.msiexec("/i", self.new, "STARTWITHWINDOWS=1")
                self.assertEqual(self.run_value(), '"%s"' % installed)

                # Removal takes the program, its shortcut and its Run value, and leaves the
                # settings and the key: the zip's copy signs in with them.
                self.msiexec("/x", self.new)
                self.assertFalse(os.path.exists(folder))
                self.assertFalse(os.path.exists(shortcut))
                self.assertIsNone(self.run_value())
                self.assertEqual(self.products(), [])
                self.assertNotEqual(self.wine("reg", "query", r"HKCU\Software\boothline")[0], 0)
                with open(settings, "rb") as f:
                    self.assertEqual(f.read(), saved)
                self.sign_in(machine.program, [])

                # A first install with the property starts with Windows at once.
                self.msiexec("/i", self.new, "STARTWITHWINDOWS=1")
                self.assertEqual(self.run_value(), '"%s"' % installed)
                self.assertEqual(self.products(), [self.version])

    # Wine and the program in the machine.

    def wine(self, *args):
        done = subprocess.run([support.WINE] + list(args), env=self.machine.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def windows(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def unix(self, path):
        """A C: path of the machine as a path here."""
        drive, rest = path.split(":", 1)
        self.assertEqual(drive.upper(), "C")
        return os.path.join(self.machine.env["WINEPREFIX"], "drive_c", rest.strip("/"))

    def msiexec(self, *args):
        command = ["msiexec", args[0], self.windows(args[1]), "/qn"] + list(args[2:])
        status, out = self.wine(*command)
        self.assertEqual(status, 0, "%s: %s" % (" ".join(command), out))

    def start(self, program, args=()):
        return support.Running(subprocess.Popen(
            [support.WINE, program] + list(args), env=self.machine.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE))

    def sign_in(self, program, args):
        """Runs the program until it has signed in (without asking for a key), then stops it."""
        running = self.start(program, args)
        try:
            running.wait_for(CONNECTED, 60)
            self.assertNotIn(support.PROMPT, running.out)
            running.interrupt()
            running.finish()
        finally:
            running.kill()

    def run_value(self):
        status, out = self.wine("reg", "query", RUN_KEY, "/v", NAME)
        if status != 0:
            return None
        return re.search(r"^[ \t]*%s[ \t]+REG_SZ[ \t]+(.*?)\s*$" % NAME, out, re.M).group(1)

    def products(self):
        """The versions of the product in the installed apps, as Settings -> Apps lists them."""
        versions = []
        for key in UNINSTALL_KEYS:
            status, out = self.wine("reg", "query", key, "/s")
            if status != 0:
                continue
            for entry in re.split(r"\r?\n(?=HKEY_)", out):
                values = dict(re.findall(r"^[ \t]+(\w+)[ \t]+REG_\w+[ \t]*(.*?)\s*$", entry, re.M))
                if values.get("DisplayName") == NAME:
                    self.assertEqual(values.get("Publisher"), "boothline")
                    versions.append(values.get("DisplayVersion"))
        return versions


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    Installer.exe, Installer.version = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
