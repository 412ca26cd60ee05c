#!/usr/bin/env python3
"""Resource figures: the program reading live for a while, measured with /usr/bin/time -v.

    soak.py PROGRAM [SECONDS]

Runs PROGRAM against the stand-ins with four loaded decks and five automix songs, so that every
tick sends the most queries a tick can (29), for SECONDS (default 600), then stops it with Ctrl+C
and prints its CPU time, its average share of one core and its peak resident memory.
"""

import os
import re
import subprocess
import sys
import time

import support


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    support.in_private_keyring(sys.argv)  # its key never reaches the user's own keyring
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 600
    decks = {str(n): {"loaded": True, "audible": n == 1, "title": "Track %d" % n,
                      "artist": "Artist %d" % n} for n in range(1, 5)}
    songs = [{"title": "Next %d" % n, "artist": "Artist"} for n in range(1, 7)]
    with support.Booth(sys.argv[1], "soak-key", "DJ Soak", "https://boothline.app/soak",
                       {"decks": decks, "automix": {"on": True, "songs": songs}}) as booth:
        report = os.path.join(booth.machine.root, "time.txt")
        proc = booth.start(["-key", "soak-key", "-site", booth.service.url,
                            "-port", str(booth.vdj.port)],
                           prefix=["/usr/bin/time", "-v", "-o", report],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        time.sleep(seconds)
        # Ctrl+C reaches the program itself, not /usr/bin/time, which waits for it.
        subprocess.run(["pkill", "-INT", "-P", str(proc.pid)], check=False)
        proc.wait(30)
        with open(report) as f:
            text = f.read()
        posts = len(booth.service.posts())
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", text).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", text).group(1))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    print("%.0f s live reading, %d posts: CPU %.2f s (user %.2f, system %.2f) = %.3f%% of one "
          "core; peak resident memory %d KiB (%.1f MiB)"
          % (seconds, posts, user + system, user, system, 100 * (user + system) / seconds,
             peak, peak / 1024))


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:  # Ctrl+C: the set has been ended and cleared away
        sys.exit(130)
