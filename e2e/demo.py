#!/usr/bin/env python3
"""A little DJ set without VirtualDJ: the real program against the two stand-ins on 127.0.0.1.

    demo.py PROGRAM

Two tracks play live over the stand-in Network Control, with automix's list of what comes next;
then Network Control goes away and the program follows the History folder instead, where one more
track is logged. Everything runs in a private temporary home and a private keyring
(tools/with-keyring.sh), so the user's own settings and key are not touched. Takes about a
minute; the program's own lines show as they come.
"""

import os
import signal
import subprocess
import sys
import time

import support


def note(text):
    print("  -- demo: %s" % text, flush=True)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    support.in_private_keyring(sys.argv)
    cafe = {"title": "Caf\u00e9 del Mar", "artist": "Energy 52"}
    blue = {"title": "Blue Monday", "artist": "New Order"}
    smalltown = {"title": "Smalltown Boy", "artist": "Bronski Beat"}
    with support.Booth(sys.argv[1], "demo-key", "DJ Demo", "https://boothline.app/dj-demo",
                       {"decks": {"1": dict(cafe, loaded=True, audible=True)},
                        "automix": {"on": True, "songs": [blue, smalltown]}}) as booth:
        history = os.path.join(booth.machine.root, "VirtualDJ", "History")
        os.makedirs(history)
        proc = booth.start(["-key", "demo-key", "-site", booth.service.url,
                            "-port", str(booth.vdj.port), "-history", history],
                           stdin=subprocess.DEVNULL)
        note("deck 1 plays Caf\u00e9 del Mar; automix lists two songs to come")
        time.sleep(27)
        note("deck 2 takes over with Blue Monday")
        booth.vdj.set({"decks": {"1": dict(cafe, loaded=True, audible=False),
                                 "2": dict(blue, loaded=True, audible=True)},
                       "automix": {"on": True, "songs": [smalltown]}})
        time.sleep(24)
        note("Network Control goes away; VirtualDJ logs the next track in its history")
        booth.vdj.set({"silent": "closed"})
        time.sleep(5)
        with open(os.path.join(history, time.strftime("%Y-%m-%d") + ".m3u"), "a") as f:
            f.write("#EXTVDJ:<time>%s</time><lastplaytime>%d</lastplaytime><artist>%s</artist>"
                    "<title>%s</title>\n" % (time.strftime("%H:%M"), int(time.time()),
                                             smalltown["artist"], smalltown["title"]))
        time.sleep(5)
        note("Ctrl+C")
        proc.send_signal(signal.SIGINT)
        proc.wait(30)
        note("what the service received:")
        for body in booth.service.posts():
            print("     " + body.decode(), flush=True)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:  # Ctrl+C: the set has been ended and cleared away
        sys.exit(130)
