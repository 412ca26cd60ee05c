#!/usr/bin/env python3
"""Resource figures: the program reading live for a while, measured with /usr/bin/time -v.

    soak.py PROGRAM [SECONDS]

Runs PROGRAM against the stand-ins with four loaded decks and five automix songs, so that every
tick sends the most queries a tick can (29), for SECONDS (default 600), then stops it with Ctrl+C
and prints its CPU time, its average share of one core and its peak resident memory.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "e2e"))
import support  # noqa: E402


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    support.in_private_keyring(sys.argv)  # its key never reaches the user's own keyring
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 600
    decks = {str(n): {"loaded": True, "audible": n == 1, "title": "Track %d" % n,
                      "artist": "Artist %d" % n} for n in range(1, 5)}
    songs = [{"title": "Next %d" % n, "artist": "Artist"} for n in range(1, 7)]
    vdj = support.FakeVirtualDj(SOURCE, {"decks": decks, "automix": {"on": True, "songs": songs}})
    service = support.FakeService(SOURCE, ["soak-key"], "DJ Soak", "https://boothline.app/soak")
    home = tempfile.mkdtemp(prefix="bl-soak-")
    report = os.path.join(home, "time.txt")
    env = dict(os.environ, HOME=home)
    env.pop("XDG_CONFIG_HOME", None)
    proc = subprocess.Popen(["/usr/bin/time", "-v", "-o", report, program, "-key", "soak-key",
                             "-site", service.url, "-port", str(vdj.port)],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
        # Ctrl+C reaches the program itself, not /usr/bin/time, which waits for it.
        subprocess.run(["pkill", "-INT", "-P", str(proc.pid)], check=False)
        proc.wait(30)
        with open(report) as f:
            text = f.read()
        user = float(re.search(r"User time \(seconds\): ([\d.]+)", text).group(1))
        system = float(re.search(r"System time \(seconds\): ([\d.]+)", text).group(1))
        peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
        posts = len(service.posts())
        print("%.0f s live reading, %d posts: CPU %.2f s (user %.2f, system %.2f) = %.3f%% of one "
              "core; peak resident memory %d KiB (%.1f MiB)"
              % (seconds, posts, user + system, user, system, 100 * (user + system) / seconds,
                 peak, peak / 1024))
    finally:
        if proc.poll() is None:
            proc.kill()
        service.stop()
        vdj.stop()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
