#!/usr/bin/env python3
"""Packs the Windows release: a zip holding the program and README.txt, the "For DJs" part of
README.md as plain text with Windows line ends; the installer (msi.py), which puts the same two
files on the DJ's computer; and SHA256SUMS beside them in sha256sum's format.

The zip's bytes depend only on its inputs and the given time: entries in a fixed order, each dated
with that time, with Windows' attributes rather than the builder's file modes. The installer's
bytes do too.

Signing: given a PEM certificate and its key (and an RFC 3161 time-stamp server, if any), the .exe
is signed with Authenticode (SHA-256) before it is packed, and the installer after it is built.

Usage: package.py EXE ICON README.md VERSION EPOCH OUT_DIR [CERT KEY [TIMESTAMP_URL]]
"""
import datetime
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import msi

SECTION = "## For DJs"


def inline(text):
    """Markdown spans to plain text: links show their address, emphasis and code marks go."""
    text = re.sub(r"\[([^\]]*)\]\(([^)\s]*)\)", r"\1 (\2)", text)
    text = re.sub(r"<(https?://[^>]*)>", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\1", text)
    text = re.sub(r"\*\*(.+?)\*\*", r"\1", text)
    text = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"\1", text)
    return text.replace("\\|", "|")


def table(rows):
    """A markdown table as aligned columns, with a rule under the header."""
    cells = []
    for row in rows:
        parts = re.split(r"(?<!\\)\|", row.strip().strip("|")) if row.strip() != "|" else []
        parts = [inline(p.strip()) for p in parts]
        if parts and all(re.fullmatch(r":?-+:?", p) for p in parts):
            continue
        cells.append(parts)
    count = max(len(r) for r in cells)
    widths = [max(len(r[i]) if i < len(r) else 0 for r in cells) for i in range(count)]
    lines = []
    for n, row in enumerate(cells):
        padded = [(row[i] if i < len(row) else "").ljust(widths[i]) for i in range(count)]
        lines.append(("  " + "   ".join(padded)).rstrip())
        if n == 0:
            lines.append("  " + "   ".join("-" * w for w in widths))
    return lines


def plain_text(markdown, version):
    """The "For DJs" part of the README as plain text lines."""
    lines = markdown.splitlines()
    start = lines.index(SECTION) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    title = "boothline now playing " + version
    out = [title, "=" * len(title), ""]
    code = False
    rows = []
    for line in lines[start:end] + [""]:
        if rows and not line.lstrip().startswith("|"):
            out += table(rows)
            rows = []
        if line.lstrip().startswith("```"):
            code = not code
        elif code:
            out.append("    " + line if line.strip() else "")
        elif line.lstrip().startswith("|"):
            rows.append(line)
        elif line.startswith("#"):
            heading = inline(line.lstrip("#").strip())
            out += [heading, "-" * len(heading)] if line.startswith("### ") else [heading]
        else:
            out.append(inline(line).rstrip())
    text = []
    for line in out:
        if line or (text and text[-1]):
            text.append(line)
    while text and not text[-1]:
        text.pop()
    return text


def write_zip(path, entries, epoch):
    when = datetime.datetime.fromtimestamp(max(epoch, 315532800), datetime.timezone.utc)
    with zipfile.ZipFile(path, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, when.timetuple()[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS attributes: the archive bit alone, as Windows writes
            info.external_attr = 0x20
            z.writestr(info, data, compresslevel=9)


def sign(signing, source, target):
    """Signs `source` into `target` with osslsigncode; the key's file is only named to it."""
    cert, key = signing[:2]
    command = ["osslsigncode", "sign", "-certs", cert, "-key", key, "-h", "sha256",
               "-n", "boothline now playing", "-in", source, "-out", target]
    if len(signing) > 2 and signing[2]:
        command += ["-ts", signing[2]]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) not in (7, 9, 10):
        sys.exit(__doc__.strip().splitlines()[-1])
    exe, icon, readme, version, epoch, out_dir = sys.argv[1:7]
    signing = sys.argv[7:]
    with open(readme, encoding="utf-8") as f:
        guide = "\ufeff" + "".join(line + "\r\n" for line in plain_text(f.read(), version))
    os.makedirs(out_dir, exist_ok=True)
    base = "boothline-now-playing-%s-windows-x64" % version
    names = [base + ".zip", base + ".msi"]
    with tempfile.TemporaryDirectory() as work:
        if signing:
            sign(signing, exe, os.path.join(work, "boothline-now-playing.exe"))
            exe = os.path.join(work, "boothline-now-playing.exe")
        with open(exe, "rb") as f:
            program = f.read()
        write_zip(os.path.join(out_dir, names[0]),
                  [("boothline-now-playing.exe", program), ("README.txt", guide.encode("utf-8"))],
                  int(epoch))
        with open(os.path.join(work, "README.txt"), "wb") as f:
            f.write(guide.encode("utf-8"))
        built = os.path.join(work, names[1])
        msi.build(exe, os.path.join(work, "README.txt"), icon, version, int(epoch), built)
        if signing:
            sign(signing, built, os.path.join(out_dir, names[1]))
        else:
            shutil.move(built, os.path.join(out_dir, names[1]))
    sums = []
    for name in names:
        with open(os.path.join(out_dir, name), "rb") as f:
            sums.append("%s  %s\n" % (hashlib.sha256(f.read()).hexdigest(), name))
    with open(os.path.join(out_dir, "SHA256SUMS"), "w", encoding="ascii", newline="\n") as f:
        f.write("".join(sums))
    for line, name in zip(sums, names):
        print(line.replace(name, os.path.join(out_dir, name)), end="")


if __name__ == "__main__":
    main()
