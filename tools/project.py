"""The project's facts that scripts and tests share, read from their one source."""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def version():
    """The version in project(... VERSION ...) of the top CMakeLists.txt, as "1.2.3"."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\S+ VERSION (\S+)", f.read(), re.MULTILINE)
    return found.group(1)
