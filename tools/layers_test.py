#!/usr/bin/env python3
"""The rooms of src/ and the rooms each may include: the arrows of ARCHITECTURE.md's map, read
from the #include lines. The core holds the rules alone, so neither it nor its tests reach the
platform, a server or a fake Env, nor the world through the standard library: no files, threads,
locks, entropy or clocks of its own."""
import os
import re
import tempfile
import unittest

SRC = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src")

# Each room and the rooms its files may include besides its own.
ALLOWED = {
    "text": set(),
    "platform": {"text"},
    "music": {"text"},
    "core": {"text", "music"},
    "history": {"text", "platform", "music", "core"},
    "network": {"text", "platform", "music", "core"},
    "app": {"text", "platform", "music", "core", "history", "network"},
    "testing": {"text", "platform"},
}
# Rooms whose tests may also use the test support: every room but the core.
TESTED_WITH_SUPPORT = set(ALLOWED) - {"core", "testing"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)

# The standard headers through which code reaches the world: files and the console, threads and
# locks, the system's entropy and clocks, the environment and signals.
WORLD_HEADERS = {
    "atomic", "barrier", "condition_variable", "csignal", "cstdio", "cstdlib", "ctime",
    "filesystem", "fstream", "future", "iostream", "latch", "mutex", "random", "semaphore",
    "shared_mutex", "signal.h", "stdio.h", "stdlib.h", "stop_token", "thread", "time.h",
}
STANDARD_INCLUDE = re.compile(r"^\s*#\s*include\s*<([a-z_./]+)>", re.MULTILINE)
# The standard clocks and the system's entropy, named in code rather than in a comment.
WORLD_NAMES = re.compile(
    r"\b((?:system|steady|high_resolution|file|utc|tai|gps)_clock|random_device)\b")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)


def is_test(name):
    return re.search(r"_test\.cc$|_test_support\.h$|^test_folder\.h$", name) is not None


def stray_includes(room):
    """The includes of the room's files that point where its arrows do not, as "file: room"."""
    stray = []
    folder = os.path.join(SRC, room)
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".h", ".cc", ".inc")):
            continue
        allowed = ALLOWED[room] | {room}
        if is_test(name) and room in TESTED_WITH_SUPPORT:
            allowed = allowed | {"testing"}
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for included in INCLUDE.findall(f.read()):
                if included not in allowed:
                    stray.append("%s: %s" % (name, included))
    return stray


def world_reaches(folder):
    """Where the folder's files reach the world through the standard library, as "file: what"."""
    found = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".h", ".cc", ".inc")):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            source = f.read()
        for header in STANDARD_INCLUDE.findall(source):
            if header in WORLD_HEADERS:
                found.append("%s: <%s>" % (name, header))
        for named in WORLD_NAMES.findall(COMMENT.sub("", source)):
            found.append("%s: %s" % (name, named))
    return found


class Layers(unittest.TestCase):
    def test_every_room_is_known(self):
        rooms = {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}
        self.assertEqual(rooms, set(ALLOWED))

    def test_includes_point_down_only(self):
        for room in ALLOWED:
            with self.subTest(room):
                self.assertEqual(stray_includes(room), [])

    def test_the_core_does_not_reach_the_world(self):
        self.assertEqual(world_reaches(os.path.join(SRC, "core")), [])

    def test_a_planted_reach_is_found(self):
        cases = [
            ("entropy", "#include <random>\n", ["<random>"]),
            ("a thread", "#include <algorithm>\n#  include <thread>\n", ["<thread>"]),
            ("a file", "#include <fstream>\n#include <filesystem>\n",
             ["<fstream>", "<filesystem>"]),
            ("the console", "#include <cstdio>\n#include <iostream>\n", ["<cstdio>", "<iostream>"]),
            ("a lock", "#include <mutex>\n", ["<mutex>"]),
            ("the C clock", "#include <time.h>\n", ["<time.h>"]),
            ("the system clock", "auto t = std::chrono::system_clock::now();\n",
             ["system_clock"]),
            ("the steady clock, named short", "using namespace std::chrono;\n"
             "auto t = steady_clock::now();\n", ["steady_clock"]),
            ("the entropy, reached through another header", "std::random_device seed;\n",
             ["random_device"]),
            ("durations and rules only", "#include <chrono>\n#include <string>\n"
             '#include "text/time.h"\nstd::chrono::seconds kWait{3};\n', []),
            ("a clock named in a comment", "// Times are steady_clock readings.\n"
             "/* never the system_clock */\n", []),
            ("a name that only contains one", "int my_steady_clocks = 0;\n", []),
        ]
        for name, source, want in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, "planted.cc"), "w", encoding="utf-8") as f:
                    f.write(source)
                with open(os.path.join(folder, "notes.txt"), "w", encoding="utf-8") as f:
                    f.write("#include <random>\n")
                self.assertEqual(world_reaches(folder), ["planted.cc: " + w for w in want])


if __name__ == "__main__":
    unittest.main(verbosity=2)
