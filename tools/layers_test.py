#!/usr/bin/env python3
"""The rooms of src/ and the rooms each may include: the arrows of ARCHITECTURE.md's map, read
from the #include lines. The core holds the rules alone, so neither it nor its tests reach the
platform, a server or a fake Env."""
import os
import re
import unittest

SRC = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src")

# Each room and the rooms its files may include besides its own.
ALLOWED = {
    "text": set(),
    "platform": {"text"},
    "music": {"text", "platform"},
    "core": {"text", "music"},
    "history": {"text", "platform", "music", "core"},
    "network": {"text", "platform", "music", "core"},
    "app": {"text", "platform", "music", "core", "history", "network"},
    "testing": {"text", "platform"},
}
# Rooms whose tests may also use the test support: every room but the core.
TESTED_WITH_SUPPORT = set(ALLOWED) - {"core", "testing"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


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


class Layers(unittest.TestCase):
    def test_every_room_is_known(self):
        rooms = {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}
        self.assertEqual(rooms, set(ALLOWED))

    def test_includes_point_down_only(self):
        for room in ALLOWED:
            with self.subTest(room):
                self.assertEqual(stray_includes(room), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
