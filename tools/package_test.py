#!/usr/bin/env python3
"""Tests of package.py: the README's part for DJs as plain text, the commands in it, and the zip's
bytes."""
import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
import zipfile

import package
import project

PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "package.py")
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "README.md")


class PlainText(unittest.TestCase):
    CASES = [
        ("emphasis and code marks go",
         "**boothline** runs *beside* `VirtualDJ`; 2 * 3 stays",
         ["boothline runs beside VirtualDJ; 2 * 3 stays"]),
        ("a link shows its address",
         "See [the dashboard](https://boothline.app/dashboard).",
         ["See the dashboard (https://boothline.app/dashboard)."]),
        ("headings: the third level underlined",
         "### Running it\n\n#### Details",
         ["Running it", "----------", "", "Details"]),
        ("code blocks indented, fences gone, blank lines kept",
         "Run:\n\n```\na  b\n\nc\n```\nDone.",
         ["Run:", "", "    a  b", "", "    c", "Done."]),
        ("a table in aligned columns with a rule under the header",
         "| option | what |\n|---|:-:|\n| `-key KEY` | your key |\n| -x \\| y | z |",
         ["  option     what", "  --------   --------", "  -key KEY   your key", "  -x | y     z"]),
        ("runs of blank lines become one",
         "a\n\n\n\nb\n\n", ["a", "", "b"]),
    ]

    def test_cases(self):
        for name, markdown, want in self.CASES:
            with self.subTest(name):
                readme = "# Title\n\n## For DJs\n\n" + markdown + "\n## For engineers\n\nnot this\n"
                self.assertEqual(package.plain_text(readme, "9.8.7")[3:], want)

    def test_title_and_end_of_file(self):
        text = package.plain_text("## For DJs\nhello\n", "9.8.7")
        self.assertEqual(text, ["boothline now playing 9.8.7", "=" * 27, "", "hello"])

    def test_the_readme_names_the_projects_version(self):
        # The download names and the banner the README shows go with each release.
        with open(README, encoding="utf-8") as f:
            named = set(re.findall(r"boothline-now-playing-(\S+?)-windows-x64|"
                                   r"^boothline now playing (\S+)$", f.read(), re.MULTILINE))
        self.assertEqual({a or b for a, b in named}, {project.version()})


class GuideCommands(unittest.TestCase):
    """DJs type the commands of README.txt word for word: each must work as printed."""

    PROGRAMS = ("boothline-now-playing.exe", "certutil", "msiexec")
    # The program's options and whether each takes a value.
    OPTIONS = {"-key": True, "-site": True, "-port": True, "-password": True, "-history": True,
               "-reset": False, "-forget-port": False, "-forget-password": False, "-h": False,
               "/?": False}

    @classmethod
    def setUpClass(cls):
        with open(README, encoding="utf-8") as f:
            cls.markdown = f.read()
        cls.guide = package.plain_text(cls.markdown, project.version())

    def commands(self):
        """The command lines of README.txt: code lines that start with a program's name."""
        return [line.strip() for line in self.guide
                if line.startswith("    ") and line.split()[0] in self.PROGRAMS]

    def test_commands_can_be_typed_as_printed(self):
        commands = self.commands()
        self.assertIn("boothline-now-playing.exe", commands)
        for command in commands:
            with self.subTest(command):
                self.assertNotRegex(command, r"[.,;:!?]$", "punctuation would join the command")
                words = shlex.split(command)  # quotes in pairs
                if words[0] != "boothline-now-playing.exe":
                    continue
                at = 1
                while at < len(words):
                    option = words[at]
                    self.assertIn(option, self.OPTIONS, "not an option")
                    if self.OPTIONS[option]:
                        self.assertLess(at + 1, len(words), option + " without its value")
                        if option == "-port":
                            self.assertRegex(words[at + 1], r"^[0-9]+$", "a port is a number")
                        at += 1
                    at += 1

    def test_commands_stand_on_lines_of_their_own(self):
        # Within a sentence, a command loses its code marks and gets the sentence's punctuation.
        for line in self.guide:
            if not line.startswith("    "):
                self.assertNotRegex(line, r"\b(boothline-now-playing\.exe|certutil|msiexec) +[-/]",
                                    "a command inside a sentence")

    def test_no_markup_is_left(self):
        # Emphasis and code marks go line by line: a span broken over two lines would stay.
        for line in self.guide:
            with self.subTest(line):
                self.assertNotRegex(line, r"\*\*|`")

    def test_nothing_to_type_ends_a_sentence(self):
        # What stands in code marks is typed (a word in the address bar, a folder, an option);
        # README.txt drops the marks, so a mark right after it would be typed too. File names
        # that are only named are the exception.
        part = self.markdown[self.markdown.index(package.SECTION):]
        part = part[:part.index("\n## ")]
        for span in re.finditer(r"`([^`\n]+)`[.,;:!?)]", part):
            with self.subTest(span.group(0)):
                self.assertRegex(span.group(1), r"^[\w-]+(\.[\w-]+)*\.(exe|zip|msi|txt|json)$")


class Zip(unittest.TestCase):
    def pack(self, folder, epoch="1765800000"):
        exe = os.path.join(folder, "program.exe")
        icon = os.path.join(folder, "program.ico")
        readme = os.path.join(folder, "README.md")
        with open(exe, "wb") as f:
            f.write(b"MZ" + bytes(range(256)) * 64)
        with open(icon, "wb") as f:
            f.write(b"\0\0\1\0\0\0")
        with open(readme, "w", encoding="utf-8") as f:
            f.write("## For DJs\n\nCafé · line one\nline two\n")
        out = os.path.join(folder, "dist")
        subprocess.run([sys.executable, PACKAGE, exe, icon, readme, "9.8.7", epoch, out], check=True,
                       stdout=subprocess.DEVNULL)
        return out

    def test_zip_contents_and_sums(self):
        with tempfile.TemporaryDirectory() as folder:
            out = self.pack(folder)
            name = "boothline-now-playing-9.8.7-windows-x64.zip"
            sums = ""
            for packed in (name, "boothline-now-playing-9.8.7-windows-x64.msi"):
                with open(os.path.join(out, packed), "rb") as f:
                    sums += "%s  %s\n" % (hashlib.sha256(f.read()).hexdigest(), packed)
            with open(os.path.join(out, "SHA256SUMS"), "rb") as f:
                self.assertEqual(f.read(), sums.encode())
            with zipfile.ZipFile(os.path.join(out, name)) as z:
                infos = z.infolist()
                self.assertEqual([i.filename for i in infos], ["boothline-now-playing.exe", "README.txt"])
                for info in infos:
                    self.assertEqual(info.date_time, (2025, 12, 15, 12, 0, 0), info.filename)
                    self.assertEqual(info.external_attr, 0x20, info.filename)
                self.assertEqual(z.read("boothline-now-playing.exe"), b"MZ" + bytes(range(256)) * 64)
                self.assertEqual(z.read("README.txt").decode("utf-8"),
                                 "\ufeffboothline now playing 9.8.7\r\n" + "=" * 27 +
                                 "\r\n\r\nCafé · line one\r\nline two\r\n")

    def test_same_inputs_same_bytes(self):
        digests = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as folder:
                out = self.pack(folder)
                with open(os.path.join(out, "SHA256SUMS"), "rb") as f:
                    digests.append(f.read())
        self.assertEqual(digests[0], digests[1])

    def test_dates_before_1980_become_1980(self):
        with tempfile.TemporaryDirectory() as folder:
            out = self.pack(folder, "0")
            with zipfile.ZipFile(os.path.join(out, "boothline-now-playing-9.8.7-windows-x64.zip")) as z:
                self.assertEqual(z.infolist()[0].date_time, (1980, 1, 1, 0, 0, 0))


if __name__ == "__main__":
    unittest.main(verbosity=2)
