#!/usr/bin/env python3
"""A night in the booth: the real program against the stand-ins, then a check of what arrived.

    night.py MINUTES [--program PATH] [--seed N] [--one-playlist] [--verbose]

Plays MINUTES of a DJ set against tools/fake_vdj.py (Network Control) and tools/fake_service.py
(the boothline service), with the built program (default build/linux/boothline-now-playing):

- a track goes on air every 30 to 90 seconds, on decks 1 and 2 in turn; the next one is loaded on
  the other deck a little before;
- VirtualDJ logs each play about 45 s in (a play that ends sooner is never logged) at the end of
  the day's playlist "YYYY-MM-DD.m3u" in its History folder, in two writes: part of the
  "#EXTVDJ:" line first, the rest a moment later. A new day's playlist begins at midnight (with
  --one-playlist the set stays in the playlist of the day it began); a quarter of the entries
  carry only the clock time when the track went on air, without "lastplaytime". The folder also
  holds a playlist from an earlier night;
- the program runs in a time zone whose midnight falls inside the run;
- once in the night the DJ renames the playlist VirtualDJ wrote last to "YYYY-MM-DD Club
  Night.m3u" (never between the two writes of an entry), and VirtualDJ's next entry begins a
  fresh "YYYY-MM-DD.m3u";
- Network Control flaps between answering, closed and hanging, in stretches of a few seconds to a
  few minutes;
- the service has outages of some seconds to a few minutes, a few a night: every post in the
  span gets 503, or has its connection dropped;
- once, in the middle of the night, the DJ stops the program with Ctrl+C and starts it again.

The schedule follows from --seed (default 1). The night waits up to a minute before it begins, so
that the zone's midnight, a whole minute, falls where the schedule puts it.
--verbose adds the timeline: plays, history entries, posts, Network Control and the program's
reading mode, in seconds from the start.
At the end the night checks what the service accepted:
- no play arrived twice, nothing arrived that was not played;
- each play time keeps to the rules: a live time lies between the moment the track went on air
  (less 1 s) and the moment it went off air, and at least 19 s before the post that carried it; a
  time from the history is the entry's own: its "lastplaytime" to the second, or its clock time to
  the minute on the day the track went on air;
- every play that never arrived is counted by the kind of loss. Inherent losses (a play that
  Network Control never showed on air for 20 s while it answered, and that the history never
  logged, or logged only while live reading ran to the end of the night) and losses at the end
  (a play still unsent because the service failed the night's last post and the program's next
  try was still to come, a play too close to the end) are counted. A play that a failed post
  carried is a fault when later posts went through without it, or when no post came after and
  the end came later than the program's longest wait after that post. A play that was
  readable and still never arrived is a fault: readings of Network Control showed it on air
  20.5 s apart or more, or history reading ran for 3.5 s or more after its history entry was
  complete (whether it was written while history reading ran or while live reading ran: going
  back to the history reads what was logged meanwhile).
- arrivals of each kind (live, from the history) came in the order played; a play that live
  reading missed comes from the history after the plays live reading posted meanwhile.
It prints a short report and exits with 1 on any fault, 0 otherwise, 2 when the night could not run.

On Linux the program keeps its key in the Secret Service: the night runs itself inside
tools/with-keyring.sh, and the program in a private home (the e2e support, as the tests, the demo
and the soak run it), so the user's own settings and key are not touched.
"""

import argparse
import calendar
import datetime
import json
import math
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import support

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KEY = "night-key"
CONFIRM = 20          # seconds on air, while Network Control answers, before a track is sent
LOG_AFTER = 45        # seconds into a play when VirtualDJ logs it in the history
TICK = 3              # seconds between the program's readings
MARGIN = 0.5          # slack for the time a reading takes, when judging what the program saw
LONGEST_WAIT = 72     # seconds: the program's longest wait after a failed post, varied
OUTAGE_LONGEST = 240  # seconds: the longest outage of the service
OUTAGE_GAP = 20       # seconds at least between two outages

TRACKS = [
    ("Caf\u00e9 del Mar", "Energy 52"), ("Blue Monday", "New Order"),
    ("Smalltown Boy", "Bronski Beat"), ("Sonnentanz", "Klangkarussell"),
    ("Strings of Life", "Rhythim Is Rhythim"), ("Praise You", "Fatboy Slim"),
    ("Opus", "Eric Prydz"), ("Innerbloom", "R\u00dcF\u00dcS DU SOL"),
    ("Cola", "CamelPhat & Elderbrook"), ("Losing It", "FISHER"),
    ("Finally", "Kings of Tomorrow"), ("Show Me Love", "Robin S."),
    ("Born Slippy .NUXX", "Underworld"), ("Music Sounds Better with You", "Stardust"),
    ("Da Funk", "Daft Punk"), ("Children", "Robert Miles"), ("Rej", "\u00c2me"),
    ("Xtal", "Aphex Twin"), ("Gypsy Woman (She's Homeless)", "Crystal Waters"),
    ("Sandstorm", "Darude"), ("Lola's Theme", "The Shapeshifters"),
    ("Dub Be Good to Me", "Beats International"), ("Ride on Time", "Black Box"),
    ("Heater", "Samim"), ("Xpander", "Sasha & John Digweed"), ("Untitled Edit 3", ""),
    ("Papua New Guinea", "The Future Sound of London"), ("Pjanoo", "Eric Prydz"),
    ("N\u00fcrnberg Nights", "S\u00f8ren & M\u00e5ns"), ("Bangarang", "Skrillex"),
]
EARLIER = [("Sunset Boulevard", "Last Week"), ("Morning Glory", "Last Week"),
           ("After Hours", "Last Week & Friends"), ("Closing Time", "Last Week")]


# --- the schedule ---------------------------------------------------------------------------

def log_uniform(rng, low, high):
    return math.exp(rng.uniform(math.log(low), math.log(high)))


def plan_night(seconds, seed):
    """The whole night, in seconds from its start, as a plain dict."""
    rng = random.Random(seed)
    plays = []
    at, recent = 0.0, []
    while at < seconds:
        if len(plays) >= 6 and rng.random() < 0.1:
            track = rng.choice([p["track"] for p in plays[:-5]])  # played again, later
        else:
            track = rng.choice([t for t in TRACKS if t not in recent[-12:]])
        recent.append(track)
        length = rng.uniform(30, 90)
        play = {"index": len(plays) + 1, "deck": 1 + len(plays) % 2, "track": track, "on": at,
                "off": min(at + length, seconds), "load": max(0.0, at - rng.uniform(5, 25)),
                "log": at + LOG_AFTER + rng.uniform(0, 3), "rest": rng.uniform(0.3, 3.5),
                "cut": rng.random(), "clockOnly": rng.random() < 0.25}
        if play["log"] + play["rest"] > play["off"]:
            play["log"] = None  # ended before VirtualDJ logged it
        plays.append(play)
        at += length

    # Network Control: stretches of answering, closed and hanging; every kind at least once.
    cap = max(8.0, min(180.0, seconds / 4))
    for _ in range(1000):
        stretches, at, mode = [], 0.0, rng.choice([False, False, "closed", "hang"])
        while at < seconds:
            stretches.append({"at": at, "mode": mode})
            at += log_uniform(rng, 3, cap)
            if mode is False:
                mode = rng.choice(["closed", "hang"])
            else:
                mode = False if rng.random() < 0.7 else ("hang" if mode == "closed" else "closed")
        if {False, "closed", "hang"} <= {s["mode"] for s in stretches}:
            break

    # The service: outages of some seconds to a few minutes, a few a night, each answering every
    # post in its span with 503 or dropping it; apart from each other, and over in time for the
    # program to send again before the end. Each begins a little before a play is due to go out
    # live, so that posts meet it even in a short night.
    outages = []
    kinds = ["503", "drop"] + [rng.choice(["503", "drop"])
                               for _ in range(max(0, round(seconds / 480) - 2))]
    rng.shuffle(kinds)
    due = [p["on"] + CONFIRM for p in plays] or [5.0]
    for kind in kinds:
        for _ in range(1000):
            length = log_uniform(rng, 5, max(6.0, min(OUTAGE_LONGEST, seconds / 6)))
            at = max(5.0, rng.choice(due) - rng.uniform(1, min(10.0, length)))
            if at + length > seconds * 0.8:
                continue
            if all(at + length + OUTAGE_GAP < o["at"] or o["at"] + o["length"] + OUTAGE_GAP < at
                   for o in outages):
                outages.append({"at": at, "length": length, "kind": kind})
                break
    outages.sort(key=lambda o: o["at"])

    midnight = rng.uniform(0.3, 0.7) * seconds

    # The day's playlist renamed, never between the two writes of an entry.
    at = rng.uniform(0.25, 0.75) * seconds
    for play in plays:
        if play["log"] is not None and play["log"] - 0.5 <= at <= play["log"] + play["rest"] + 0.5:
            at = play["log"] + play["rest"] + 1.0
    rename = {"at": at, "to": " Club Night.m3u"}

    # The DJ stops the program and starts it again, once, in the middle of the night.
    restart = {"at": rng.uniform(0.35, 0.65) * seconds}

    return {"seconds": seconds, "seed": seed, "plays": plays, "stretches": stretches,
            "outages": outages, "midnight": midnight, "rename": rename, "restart": restart}


def zone_for(midnight):
    """A POSIX TZ whose local midnight falls at the Unix time `midnight` (a whole minute), and
    its offset east of UTC in seconds."""
    east = (-int(midnight)) % 86400
    if east > 43200:
        east -= 86400
    hours, minutes = divmod(abs(east) // 60, 60)
    # POSIX counts west of UTC as positive.
    return "NIT%s%02d:%02d" % ("-" if east >= 0 else "+", hours, minutes), east


# --- the history as VirtualDJ writes it -----------------------------------------------------

class Clock:
    """Local times of the night's zone."""

    def __init__(self, east):
        self.east = east

    def local(self, unix):
        return datetime.datetime.fromtimestamp(unix, datetime.timezone.utc) + \
            datetime.timedelta(seconds=self.east)

    def day(self, unix):
        return self.local(unix).strftime("%Y-%m-%d")

    def text(self, unix):
        return self.local(unix).strftime("%H:%M:%S")


def entry_lines(track, on, clock, clock_only, size):
    title, artist = track
    line = "#EXTVDJ:<time>%s</time>" % clock.local(on).strftime("%H:%M")
    if not clock_only:
        line += "<lastplaytime>%d</lastplaytime>" % int(on)
    line += ("<filesize>%d</filesize><title>%s</title><artist>%s</artist><songlength>%d.%02d"
             "</songlength>\r\n" % (size, title, artist, size % 400 + 120, size % 100))
    path = "C:\\Users\\DJ\\Music\\%s.mp3\r\n" % (" - ".join(x for x in (artist, title) if x))
    return line.encode("utf-8"), path.encode("utf-8")


def entry_time(play, clock):
    """The play time that the history entry gives."""
    if play["clockOnly"]:
        local = clock.local(play["onAt"]).replace(second=0, microsecond=0)
        return calendar.timegm(local.timetuple()) - clock.east
    return float(int(play["onAt"]))


# --- running it -----------------------------------------------------------------------------

class Console:
    """The program's standard output, line by line, each with the time it arrived."""

    def __init__(self, stream, lines=None):
        self.lines = [] if lines is None else lines  # a run started again goes on in the same
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in iter(stream.readline, b""):
            self.lines.append((time.time(), line.decode("utf-8", "replace").rstrip("\n")))

    def wait_for(self, text, timeout, since=0.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for at, line in self.lines:
                if at >= since and text in line:
                    return at
            time.sleep(0.05)
        raise RuntimeError("the program never said %r; it said:\n%s"
                           % (text, "\n".join(l for _, l in self.lines)))


def run_night(plan, program, work, one_playlist):
    """Plays the night; returns what happened."""
    seconds = plan["seconds"]
    history = os.path.join(work, "VirtualDJ", "History")
    os.makedirs(history)
    # Local midnight is a whole minute of UTC (zones with seconds are left out): wait up to a
    # minute before the set, so that it falls where the plan puts it.
    sign_in = 0.3
    midnight = math.ceil((time.time() + sign_in + plan["midnight"]) / 60) * 60
    start = midnight - plan["midnight"]
    tz, east = zone_for(midnight)
    clock = Clock(east)

    # A playlist from an earlier night, last changed then.
    earlier_at = start - 3 * 86400
    earlier = os.path.join(history, clock.day(earlier_at) + ".m3u")
    with open(earlier, "wb") as f:
        for n, track in enumerate(EARLIER):
            f.write(b"".join(entry_lines(track, earlier_at + 200 * n, clock, False, 7000000 + n)))
    os.utime(earlier, (earlier_at + 900, earlier_at + 900))

    state = {"decks": {}, "silent": plan["stretches"][0]["mode"]}
    record = os.path.join(work, "vdj-record.jsonl")
    done = {"tz": tz, "east": east, "clock": clock, "midnight": midnight, "history": history}
    with support.Booth(program, KEY, "DJ Night", "https://boothline.example/night", state,
                       ["--record", record], {"TZ": tz}) as booth:
        vdj, service = booth.vdj, booth.service
        time.sleep(max(0.0, start - sign_in - time.time()))
        args = ["-key", KEY, "-site", service.url, "-port", str(vdj.port), "-history", history]
        proc = booth.start(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        console = Console(proc.stdout)
        stderr = ""
        t0 = console.wait_for("] Connected to ", 60)
        done["t0"], done["end"] = t0, t0 + seconds
        events = []
        for play in plan["plays"]:
            events.append((play["load"], "load", play))
            events.append((play["on"], "on", play))
            if play["log"] is not None:
                events.append((play["log"], "log", play))
                events.append((play["log"] + play["rest"], "rest", play))
        for stretch in plan["stretches"]:
            events.append((stretch["at"], "nc", stretch))
        for outage in plan["outages"]:
            events.append((outage["at"], "outage", outage))
        events.append((plan["rename"]["at"], "rename", plan["rename"]))
        if "restart" in plan:
            events.append((plan["restart"]["at"], "restart", plan["restart"]))
        events.sort(key=lambda e: e[0])
        pieces = {}
        written = None  # the playlist VirtualDJ wrote last
        for at, what, item in events:
            delay = t0 + at - time.time()
            if delay > 0:
                time.sleep(delay)
            now = time.time()
            if what == "load":
                state["decks"][str(item["deck"])] = {"loaded": True, "audible": False,
                                                     "title": item["track"][0],
                                                     "artist": item["track"][1]}
                vdj.set(state)
            elif what == "on":
                other = state["decks"].get(str(3 - item["deck"]))
                if other:
                    other["audible"] = False
                state["decks"][str(item["deck"])]["audible"] = True
                vdj.set(state)
                item["onAt"] = time.time()
                item["offAt"] = t0 + item["off"]
            elif what == "nc":
                state["silent"] = item["mode"]
                vdj.set(state)
                item["atTime"] = now
            elif what == "outage":
                step = {"status": 503} if item["kind"] == "503" else {"drop": True}
                service.script(dict(step, method="POST", until=now + item["length"]))
                item["atTime"] = now
            elif what == "restart":
                # Ctrl+C, and the program started again as soon as it has ended.
                proc.send_signal(signal.SIGINT)
                proc.wait(30)
                item["status"], item["atTime"] = proc.returncode, now
                console.thread.join(5)
                stderr += proc.stderr.read().decode("utf-8", "replace")
                proc.stdout.close()
                proc.stderr.close()
                started = time.time()
                proc = booth.start(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
                console = Console(proc.stdout, console.lines)
                item["backAt"] = console.wait_for("] Connected to ", 60, started)
            elif what == "rename" and written:
                os.rename(written, written[:-len(".m3u")] + item["to"])
                item["atTime"], item["from"] = now, os.path.basename(written)
                written = None
            elif what == "log":
                line, path = entry_lines(item["track"], item["onAt"], clock, item["clockOnly"],
                                         4000000 + 7919 * item["index"])
                cut = 1 + int(item["cut"] * (len(line) - 1))
                day = clock.day(t0 if one_playlist else now)
                playlist = os.path.join(history, day + ".m3u")
                new = not os.path.exists(playlist)
                pieces[item["index"]] = (playlist, line[cut:] + path)
                with open(playlist, "ab") as f:
                    f.write((b"#EXTM3U\r\n" if new else b"") + line[:cut])
                written = playlist
                item["file"] = os.path.basename(playlist)
                item["entryAt"] = entry_time(item, clock)
            elif what == "rest":
                playlist, rest = pieces.pop(item["index"])
                with open(playlist, "ab") as f:
                    f.write(rest)
                item["loggedAt"] = time.time()
        delay = done["end"] - time.time()
        if delay > 0:
            time.sleep(delay)
        proc.send_signal(signal.SIGINT)
        proc.wait(30)
        done["status"] = proc.returncode
        done["requests"] = service.requests()
    console.thread.join(5)
    done["stderr"] = stderr + proc.stderr.read().decode("utf-8", "replace")
    proc.stdout.close()
    proc.stderr.close()
    done["console"] = console.lines
    with open(record, encoding="utf-8") as f:
        done["queries"] = [json.loads(line) for line in f if line.strip()]
    return done


# --- the check ------------------------------------------------------------------------------

TIME_RE = re.compile(r"^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(\.\d+)?(Z|([+-])(\d\d):(\d\d))$")


def unix_of(text):
    m = TIME_RE.match(text or "")
    if not m:
        return None
    y, mo, d, h, mi, s = (int(m.group(i)) for i in range(1, 7))
    value = calendar.timegm((y, mo, d, h, mi, s)) + float(m.group(7) or 0)
    if m.group(8) != "Z":
        offset = 60 * (60 * int(m.group(10)) + int(m.group(11)))
        value -= offset if m.group(9) == "+" else -offset
    return value


def sightings(play, queries):
    """The times of the program's complete live readings that showed `play` on air."""
    seen, tick = [], None
    for q in queries + [{"script": "get_clock", "time": None}]:
        if q["script"] == "get_clock":
            if tick and tick.get("ok") and tick.get("audible") == {play["deck"]} and \
                    tick.get("title") == play["track"][0] and \
                    play["onAt"] + 0.2 <= tick["at"] < play["offAt"]:
                seen.append(tick["at"])
            tick = {"at": q["time"]} if q.get("status") == 200 else None
            continue
        if tick is None or q.get("status") != 200:
            continue
        script = q["script"] or ""
        if script == "automix":
            tick["ok"] = True
        m = re.match(r"deck (\d) (is_audible|get_loaded_song 'title')$", script)
        if m and int(m.group(1)) == play["deck"] and m.group(2) != "is_audible":
            tick["title"] = q["answer"]
        if m and m.group(2) == "is_audible" and q["answer"] == "yes":
            tick.setdefault("audible", set()).add(int(m.group(1)))
    return seen


def mode_at(console, at):
    """The program's reading mode at a moment, and when it next changed (None: not again)."""
    mode, until = None, None
    for when, line in console:
        kind = reading_mode(line)
        if kind is None:
            continue
        if when <= at:
            mode, until = kind, None
        elif until is None and kind != mode:
            until = when
    return mode, until


def reading_mode(line):
    return "live" if "] Reading VirtualDJ live" in line else \
        "history" if "] Reading VirtualDJ's history in " in line else None


def history_readable_at(console, at, end):
    """The moment, before `end`, by which history reading had run for TICK + MARGIN after the
    moment `at`: long enough for a poll to read what was complete by then. None: never."""
    stretches, since = [], None
    for when, line in console:
        kind = reading_mode(line)
        if kind == "history" and since is None:
            since = when
        elif kind == "live" and since is not None:
            stretches.append((since, when))
            since = None
    if since is not None:
        stretches.append((since, end))
    for start, stop in stretches:
        begin = max(start, at)
        if min(stop, end) - begin >= TICK + MARGIN:
            return begin + TICK + MARGIN
    return None


def live_readable_at(seen):
    """The reading of Network Control by which it had shown a play on air CONFIRM + MARGIN, from
    the times of the readings that showed it. None: never."""
    return next((at for at in seen if at - seen[0] >= CONFIRM + MARGIN), None)


def posts(night):
    """Each POST's tracks, when it came and whether the service accepted it."""
    out = []
    for r in night["requests"]:
        if r["method"] != "POST":
            continue
        step = r.get("step") or {}
        try:
            tracks = json.loads(r["body"]).get("tracks") or []
        except (ValueError, AttributeError):
            tracks = []
        out.append({"at": r["time"], "accepted": not ({"status", "drop", "redirect"} & set(step)),
                    "step": step, "tracks": tracks})
    return out


def check(plan, night):
    clock, t0, end = night["clock"], night["t0"], night["end"]
    plays = [p for p in plan["plays"] if "onAt" in p]
    faults, arrivals = [], []

    def rel(at):
        return "+%ds" % round(at - t0)

    def name(track):
        return "\u201c%s\u201d" % (" \u00b7 ".join(x for x in track if x))

    def fits(play, played, sent):
        if play.get("entryAt") is not None and abs(played - play["entryAt"]) < 0.001:
            return "history"
        if play["onAt"] - 1 <= played <= play["offAt"] and played <= sent - CONFIRM + 1:
            return "live"
        return None

    all_posts = posts(night)
    for post in all_posts:
        if not post["accepted"]:
            continue
        for t in post["tracks"]:
            track = (t.get("title", ""), t.get("artist", ""))
            played = unix_of(t.get("playedAt"))
            same = [p for p in plays if p["track"] == track]
            fitting = [(p, fits(p, played, post["at"])) for p in same if played is not None]
            fitting = [(p, how) for p, how in fitting if how]
            if fitting:
                fresh = [f for f in fitting if not f[0].get("arrived")]
                play, how = (fresh or fitting)[0]
            elif same:
                play, how = min(same, key=lambda p: abs(p["onAt"] - (played or 0))), None
                faults.append("play time outside the rules: play %d %s, on air %s, arrived %s "
                              "with %s" % (play["index"], name(track), clock.text(play["onAt"]),
                                           rel(post["at"]), t.get("playedAt")))
            else:
                hint = ""
                cut = [p for p in plays if p["track"][0].startswith(track[0]) and
                       (p["track"][0] != track[0] or p["track"][1].startswith(track[1]))]
                if cut:
                    p = min(cut, key=lambda p: abs(p["onAt"] - (played or 0)))
                    hint = " (play %d %s cut short: a half-written history line)" % (
                        p["index"], name(p["track"]))
                if track in EARLIER:
                    hint = " (from the earlier night's playlist)"
                faults.append("never played: %s with %s arrived %s%s"
                              % (name(track), t.get("playedAt"), rel(post["at"]), hint))
                continue
            play.setdefault("arrived", []).append((post["at"], how or "wrong time"))
            arrivals.append(play)

    # In order by source: a play that live reading missed comes from the history later.
    highest, first = {}, set()
    for play in arrivals:
        if play["index"] in first:
            continue  # a second arrival is reported as such
        first.add(play["index"])
        how = play["arrived"][0][1]
        if play["index"] < highest.get(how, 0):
            faults.append("out of order: play %d %s arrived after play %d"
                          % (play["index"], name(play["track"]), highest[how]))
        highest[how] = max(highest.get(how, 0), play["index"])
    for play in plays:
        if len(play.get("arrived", [])) > 1:
            faults.append("arrived %d times: play %d %s, on air %s (%s)" % (
                len(play["arrived"]), play["index"], name(play["track"]),
                clock.text(play["onAt"]),
                ", ".join("%s %s" % (how, rel(at)) for at, how in play["arrived"])))

    # Plays that never arrived, by kind of loss. A post that failed near the end may still have
    # had its next try to come: the program waits up to LONGEST_WAIT before it tries again.
    losses, inherent = {}, set()
    refused = {}  # the plays that failed posts carried, each with the last such post's time
    for post in all_posts:
        for t in post["tracks"] if not post["accepted"] else []:
            played = unix_of(t.get("playedAt"))
            for p in plays:
                if played is not None and p["track"] == (t.get("title", ""), t.get("artist", "")) \
                        and fits(p, played, post["at"]):
                    refused[p["index"]] = post["at"]
    last = all_posts[-1] if all_posts else None
    waiting = last is not None and not last["accepted"] and \
        end - last["at"] <= LONGEST_WAIT + TICK + MARGIN
    accepted_at = [post["at"] for post in all_posts if post["accepted"]]
    for play in plays:
        if play.get("arrived"):
            continue
        seen = sightings(play, night["queries"])
        span = seen[-1] - seen[0] if seen else 0
        logged = play.get("loggedAt")
        mode, _ = mode_at(night["console"], logged) if logged else (None, None)
        from_history = history_readable_at(night["console"], logged, end) if logged else None
        readable = from_history is not None
        ready = min((at for at in (live_readable_at(seen), from_history) if at is not None),
                    default=None)
        if play["index"] in refused and any(at > refused[play["index"]] for at in accepted_at):
            kind = "FAULT: a post that carried it failed, and later posts went through without it"
        elif play["index"] in refused and waiting:
            kind = "still unsent at the end: the service failed the last post that carried it, " \
                   "and the next try was still to come"
        elif play["index"] in refused:
            kind = "FAULT: a post that carried it failed, and no post came after it"
        elif ready is not None and waiting and ready > last["at"]:
            kind = "still unsent at the end: ready after the last post, which failed, and " \
                   "the next try was still to come"
        elif span >= CONFIRM + MARGIN:
            kind = "FAULT: on air %d s while Network Control answered, yet never arrived" % span
        elif readable and mode == "history":
            kind = "FAULT: its history entry was written while history reading ran, yet it " \
                   "never arrived"
        elif readable:
            kind = "FAULT: its history entry was written while live reading ran, and history " \
                   "reading came after, yet it never arrived"
        elif play["onAt"] > end - CONFIRM - TICK - MARGIN and (
                logged is None or logged > end - TICK - MARGIN):
            kind = "cut off by the end of the night"
        elif span >= CONFIRM - MARGIN:
            kind = "on air just 20 s while Network Control answered (too close to call)"
            inherent.add(kind)
        elif logged is not None:
            kind = "never on air 20 s while Network Control answered, and its history entry " \
                   "was written while live reading ran, with no history reading after it"
            inherent.add(kind)
        else:
            kind = "never on air 20 s while Network Control answered, and never in the " \
                   "history (on air under %d s)" % LOG_AFTER
            inherent.add(kind)
        losses.setdefault(kind, []).append(play["index"])
    for kind, which in losses.items():
        if kind.startswith("FAULT: "):
            faults.append("lost: %s: play %s" % (kind[7:], ", ".join(map(str, which))))
    return faults, losses, inherent, all_posts


def timeline(plan, night, all_posts):
    """The night as it went, one line per play, post and change of Network Control."""
    clock, t0 = night["clock"], night["t0"]
    rows = []
    for p in plan["plays"]:
        if "onAt" not in p:
            continue
        text = "play %d on deck %d at %s: %s · %s" % (
            p["index"], p["deck"], clock.text(p["onAt"]), p["track"][0], p["track"][1])
        if p.get("loggedAt"):
            text += "; logged in %s%s" % (p["file"], " by clock time" if p["clockOnly"] else "")
        if p.get("arrived"):
            text += "; arrived " + ", ".join("%s %+ds" % (how, round(at - t0))
                                             for at, how in p["arrived"])
        rows.append((p["onAt"], text))
        if p.get("loggedAt"):
            rows.append((p["loggedAt"], "history entry of play %d complete" % p["index"]))
    for s in plan["stretches"]:
        rows.append((s["atTime"], "Network Control %s" % (s["mode"] or "answering")))
    for o in plan["outages"]:
        if "atTime" in o:
            rows.append((o["atTime"], "service out for %d s (%s)" % (o["length"], o["kind"])))
    for post in all_posts:
        rows.append((post["at"], "post of %d track(s): %s" % (
            len(post["tracks"]), "accepted" if post["accepted"] else json.dumps(post["step"]))))
    for at, line in night["console"]:
        if "] Reading VirtualDJ" in line:
            rows.append((at, "program: " + line.split("] ", 1)[1][:40]))
    rows.append((night["midnight"], "midnight"))
    rename = plan["rename"]
    if "atTime" in rename:
        rows.append((rename["atTime"], "playlist %s renamed" % rename["from"]))
    restart = plan.get("restart", {})
    if "backAt" in restart:
        rows.append((restart["atTime"], "program stopped with Ctrl+C"))
        rows.append((restart["backAt"], "program started again: connected"))
    rows.sort(key=lambda r: r[0])
    return ["  %+6.1fs %s" % (at - t0, text) for at, text in rows]


def report(plan, night, program, verbose):
    faults, losses, inherent, all_posts = check(plan, night)
    clock, t0 = night["clock"], night["t0"]
    plays = [p for p in plan["plays"] if "onAt" in p]
    out = ["night: %g min, seed %d, zone %s (local midnight at +%ds), %s"
           % (plan["seconds"] / 60, plan["seed"], night["tz"], round(night["midnight"] - t0),
              os.path.relpath(program, SOURCE))]
    logged = [p for p in plays if p.get("loggedAt")]
    files = sorted({p["file"] for p in logged})
    out.append("played %d tracks; %d logged in the history (%d by clock time only) in %s"
               % (len(plays), len(logged), sum(p["clockOnly"] for p in logged),
                  ", ".join(files) or "no playlist"))
    rename = plan["rename"]
    if "atTime" in rename:
        out.append("the DJ renamed %s at %+ds" % (rename["from"], round(rename["atTime"] - t0)))
    restart = plan.get("restart", {})
    if "backAt" in restart:
        out.append("the DJ stopped the program at %+ds (status %s) and it was back at %+ds"
                   % (round(restart["atTime"] - t0), restart["status"],
                      round(restart["backAt"] - t0)))
    times = {}
    stretches = plan["stretches"]
    for n, s in enumerate(stretches):
        stop = stretches[n + 1]["at"] if n + 1 < len(stretches) else plan["seconds"]
        count, total = times.get(s["mode"], (0, 0))
        times[s["mode"]] = (count + 1, total + stop - s["at"])
    out.append("Network Control: " + ", ".join(
        "%s %d\u00d7 %d s" % (label, times.get(mode, (0, 0))[0], times.get(mode, (0, 0))[1])
        for mode, label in ((False, "answering"), ("closed", "closed"), ("hang", "hanging"))))
    hit = [p["step"] for p in all_posts if not p["accepted"]]
    outages = plan["outages"]
    out.append("service: %d posts, %d accepted; answered 503 %d\u00d7, dropped %d\u00d7 (%d "
               "outages planned, %d s in all)"
               % (len(all_posts), sum(p["accepted"] for p in all_posts),
                  sum(s.get("status") == 503 for s in hit), sum(bool(s.get("drop")) for s in hit),
                  len(outages), sum(o["length"] for o in outages)))
    arrived = [p for p in plays if p.get("arrived")]
    firsts = [p["arrived"][0][1] for p in arrived]
    out.append("arrived: %d of %d plays (%d first live, %d first from the history)"
               % (len(arrived), len(plays), firsts.count("live"), firsts.count("history")))
    for line in faults:
        out.append("FAULT " + line)
    for kind, which in losses.items():
        if not kind.startswith("FAULT: "):
            out.append("lost%s: %d (%s): play %s" % (
                " (inherent)" if kind in inherent else "", len(which), kind,
                ", ".join(map(str, which))))
    if night["status"] != 0:
        faults.append("exit status %s" % night["status"])
        out.append("FAULT the program ended with status %s" % night["status"])
    if restart.get("status", 0) != 0:
        faults.append("exit status %s at the restart" % restart["status"])
        out.append("FAULT the program stopped for the restart with status %s" % restart["status"])
    if night["stderr"]:
        out.append("program's error output: " + night["stderr"].strip())
    if verbose:
        out += timeline(plan, night, all_posts)
    out.append("result: %s" % ("%d fault(s)" % len(faults) if faults else "no faults"))
    print("\n".join(out), flush=True)
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("minutes", type=float)
    parser.add_argument("--program", default=os.path.join(SOURCE, "build", "linux",
                                                          "boothline-now-playing"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--one-playlist", action="store_true",
                        help="keep the whole set in the playlist of the day it began")
    parser.add_argument("--verbose", action="store_true", help="also print the night's timeline")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.path.exists(program):
        print("night: no program at %s; build it with tools/build.sh linux" % program,
              file=sys.stderr)
        return 2
    if not program.lower().endswith(".exe"):
        support.in_private_keyring(sys.argv)  # the key goes into a keyring that ends with the night
    plan = plan_night(args.minutes * 60, args.seed)
    work = tempfile.mkdtemp(prefix="bl-night-")
    try:
        night = run_night(plan, program, work, args.one_playlist)
    except (RuntimeError, subprocess.SubprocessError, OSError) as e:
        print("night: could not run: %s" % e, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        return 130
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report(plan, night, program, args.verbose)


if __name__ == "__main__":
    sys.exit(main())
