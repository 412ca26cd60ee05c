#!/usr/bin/env python3
"""The night's check (night.py) on small nights made up here: what it calls a fault, and how
it counts the plays that never arrived."""

import json
import unittest

import night

T0 = 1800000000.0
ONE, TWO = ("One", "Ann & Bo"), ("Two", "Cy")


def plays(second):
    # Play 1 is logged in the history 48 s in; play 2 is too short to be logged.
    return [{"index": 1, "deck": 1, "track": ONE, "onAt": T0, "offAt": T0 + 60, "clockOnly": False,
             "entryAt": T0, "loggedAt": T0 + 48, "file": "2027-01-15.m3u"},
            {"index": 2, "deck": 2, "track": second, "onAt": T0 + 60, "offAt": T0 + 100,
             "clockOnly": False}]


def queries(live, second):
    """What Network Control recorded: a complete reading every 3 s while it answered."""
    out = []
    for start, stop in live:
        at = T0 + start
        while at < T0 + stop:
            on = 1 if at < T0 + 60 else 2
            track = ONE if on == 1 else second
            out.append({"time": at, "script": "get_clock", "status": 200, "answer": "12:00 AM"})
            for deck in (1, 2):
                out.append({"time": at, "script": "deck %d loaded" % deck, "status": 200,
                            "answer": "yes"})
                out.append({"time": at, "script": "deck %d is_audible" % deck, "status": 200,
                            "answer": "yes" if deck == on else "no"})
                out.append({"time": at, "script": "deck %d get_loaded_song 'title'" % deck,
                            "status": 200, "answer": track[0] if deck == on else "Other"})
            out.append({"time": at, "script": "automix", "status": 200, "answer": "no"})
            at += 3
    return out


def console(modes):
    line = {"live": "[12:00 am] Reading VirtualDJ live (Network Control on port 8080).",
            "history": "[12:00 am] Reading VirtualDJ's history in /h"}
    return [(T0 + at, line[mode]) for at, mode in modes]


def post(at, tracks, step=None):
    body = {"tracks": [{"title": t[0], "artist": t[1], "playedAt": text_of(p)} for t, p in tracks]}
    return {"time": T0 + at, "method": "POST", "body": json.dumps(body), "step": step or {}}


def text_of(unix):
    whole = int(unix)
    text = night.Clock(0).local(whole).strftime("%Y-%m-%dT%H:%M:%S")
    return text + ("%.3f" % (unix - whole))[1:] * (unix != whole) + "Z"


# Network Control answers for the first 30 s, is away until 75 s, and answers to the end (100 s).
FLAPPING = {"live": [(3, 30), (78, 100)],
            "modes": [(3, "live"), (30, "history"), (78, "live")]}

CASES = [
    # name, posts, faults (beginnings), kinds of loss (beginnings), night
    ("each play once", [post(24, [(ONE, T0 + 3.5)]), post(99, [(TWO, T0 + 78.5)])],
     [], [], FLAPPING),
    ("a play posted live, then again from the history",
     [post(24, [(ONE, T0 + 3.5)]), post(51, [(ONE, T0)]), post(99, [(TWO, T0 + 78.5)])],
     ["arrived 2 times: play 1"], [], FLAPPING),
    ("a half-written history line posted",
     [post(51, [(("One", ""), T0)]), post(99, [(TWO, T0 + 78.5)])],
     ["never played: \u201cOne\u201d", "lost: on air 24 s while Network Control answered"], [],
     FLAPPING),
    ("an entry from an earlier night", [post(51, [(night.EARLIER[0], T0 - 86400)])],
     ["never played: \u201cSunset Boulevard", "lost: on air 24 s", "lost: on air 21 s"], [],
     FLAPPING),
    ("plays out of order", [post(99, [(TWO, T0 + 78.5)]), post(100, [(ONE, T0 + 3.5)])],
     ["out of order: play 1"], [], FLAPPING),
    ("a clock time read on the next day",
     [post(51, [(ONE, T0 + 86400)]), post(99, [(TWO, T0 + 78.5)])],
     ["play time outside the rules: play 1"], [], FLAPPING),
    ("a live time sent before 20 s had passed",
     [post(10, [(ONE, T0 + 3.5)]), post(99, [(TWO, T0 + 78.5)])],
     ["play time outside the rules: play 1"], [], FLAPPING),
    ("refused by the service until the end",
     [post(24, [(ONE, T0 + 3.5)]), post(99, [(TWO, T0 + 78.5)], {"status": 503})],
     [], ["still unsent at the end"], FLAPPING),
    ("a play confirmed live while the program waited after a failed post",
     [post(24, [(ONE, T0 + 3.5)]), post(90, [], {"status": 503})],
     [], ["still unsent at the end: ready after the last post"], FLAPPING),
    ("a play confirmed live after a failed post, the next try overdue",
     [post(23, [(ONE, T0 + 3.5)]), post(24, [], {"status": 503})],
     ["lost: on air 21 s"], [], FLAPPING),
    ("a failed post's play left out of the posts that went through after it",
     [post(24, [(ONE, T0 + 3.5)], {"status": 503}), post(99, [(TWO, T0 + 78.5)])],
     ["lost: a post that carried it failed, and later posts went through"], [], FLAPPING),
    ("a failed post never tried again",
     [post(24, [(ONE, T0 + 3.5)], {"drop": True})],
     ["lost: a post that carried it failed, and no post came after", "lost: on air 21 s"], [],
     FLAPPING),
    ("history read all night, nothing arrived", [], ["lost: its history entry was written while "
                                                     "history reading ran"],
     ["never on air 20 s while Network Control answered, and never in the history"],
     {"live": [], "modes": [(3, "history")]}),
    ("live read all night, the tracks never on air long enough", [], [],
     ["never on air 20 s while Network Control answered, and its history entry was written "
      "while live reading ran", "never on air 20 s while Network Control answered, and never"],
     {"live": [(3, 15), (66, 84)], "modes": [(3, "live")]}),
    ("a play logged while live reading ran, lost when history reading came", [],
     ["lost: its history entry was written while live reading ran, and history reading came"],
     ["never on air 20 s while Network Control answered, and never"],
     {"live": [(3, 15)], "modes": [(3, "live"), (78, "history")]}),
    ("history reading that came too late to read it", [], [],
     ["never on air 20 s while Network Control answered, and its history entry was written "
      "while live reading ran", "never on air 20 s while Network Control answered, and never"],
     {"live": [(3, 15)], "modes": [(3, "live"), (97, "history")]}),
    ("a play logged while live reading ran, from the history after a later live play",
     [post(84, [(TWO, T0 + 63)]), post(93, [(ONE, T0)])], [], [],
     {"live": [(3, 15), (60, 90)], "modes": [(3, "live"), (90, "history")]}),
    ("a track played again, its second play refused until the end",
     [post(99, [(ONE, T0 + 78.5)], {"status": 503})], [],
     ["never on air 20 s while Network Control answered, and its history entry was written "
      "while live reading ran", "still unsent at the end"],
     {"live": [(66, 100)], "modes": [(3, "live")], "second": ONE}),
]


class CheckTest(unittest.TestCase):
    def test_cases(self):
        for name, posts, faults, losses, flaps in CASES:
            with self.subTest(name):
                second = flaps.get("second", TWO)
                plan = {"plays": plays(second)}
                made = {"clock": night.Clock(0), "t0": T0, "end": T0 + 100, "requests": posts,
                        "queries": queries(flaps["live"], second),
                        "console": console(flaps["modes"])}
                found, lost, _, _ = night.check(plan, made)
                self.assertEqual(len(found), len(faults), found)
                for fault, want in zip(sorted(found), sorted(faults)):
                    self.assertTrue(fault.startswith(want), (fault, want))
                kinds = sorted(k for k in lost if not k.startswith("FAULT: "))
                self.assertEqual(len(kinds), len(losses), kinds)
                for kind, want in zip(kinds, sorted(losses)):
                    self.assertTrue(kind.startswith(want), (kind, want))


if __name__ == "__main__":
    unittest.main(verbosity=2)
