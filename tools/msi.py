#!/usr/bin/env python3
"""Builds the Windows installer, boothline-now-playing-VERSION-windows-x64.msi, from
windows/boothline-now-playing.wxs with wixl (msitools), and finishes it with msibuild.

The same inputs give the same bytes: wixl and msibuild run under faketime at the given time,
which dates the package; the product code is made from the version, so that a rebuild of one
version is the same product; and the package code, which wixl draws at random, is made from the
version and the bytes of the package, since two different packages must never share one.

wixl has no Condition element, custom action or search: the rules of the StartWithWindows feature
(see TABLES) are added with msibuild.

Usage: msi.py EXE README.txt ICON VERSION EPOCH OUT.msi
"""
import datetime
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import uuid

WXS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "windows",
                   "boothline-now-playing.wxs")
# The upgrade code in the .wxs; the product and package codes are made under it.
UPGRADE_CODE = uuid.UUID("6f1f3b7c-2d7e-4b8e-9c3a-5e0b8a4d2c61")
NO_CODE = "{00000000-0000-0000-0000-000000000000}"
RUN_KEY = r"Software\Microsoft\Windows\CurrentVersion\Run"
# Whether the program starts with Windows (the feature StartWithWindows): STARTWITHWINDOWS=1 or 0
# when given, otherwise as the installed version had it, which AppSearch finds in the Run value
# that version wrote. So a newer version double-clicked in Explorer keeps the choice. A first
# install (or an upgrade) takes the choice through the Condition row; an installed version, run
# again with the property, through ADDLOCAL or REMOVE, since the features of an installed product
# change only so. Windows would carry the feature states over an upgrade by itself
# (MigrateFeatureStates), Wine does not; the search does it alike on both, and would be overruled
# by that action, so it goes.
TABLES = [
    "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, "
    "`Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)",
    "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('StartWithWindows', 1, "
    "'STARTWITHWINDOWS=\"1\" OR (STARTWITHWINDOWS=\"\" AND STARTEDWITHWINDOWS<>\"\")')",
    "INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) "
    "VALUES ('RunValue', 1, '%s', 'boothline now playing', 2)" % RUN_KEY,
    "INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('STARTEDWITHWINDOWS', 'RunValue')",
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
    "VALUES ('StartWithWindowsOn', 51, 'ADDLOCAL', 'StartWithWindows')",
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
    "VALUES ('StartWithWindowsOff', 51, 'REMOVE', 'StartWithWindows')",
]
for sequence in ("InstallUISequence", "InstallExecuteSequence"):
    TABLES += [
        "DELETE FROM `%s` WHERE `Action` = 'MigrateFeatureStates'" % sequence,
        "INSERT INTO `%s` (`Action`, `Sequence`) VALUES ('AppSearch', 50)" % sequence,
        "INSERT INTO `%s` (`Action`, `Condition`, `Sequence`) VALUES ('StartWithWindowsOn', "
        "'Installed AND NOT REMOVE AND STARTWITHWINDOWS=\"1\"', 51)" % sequence,
        "INSERT INTO `%s` (`Action`, `Condition`, `Sequence`) VALUES ('StartWithWindowsOff', "
        "'Installed AND NOT REMOVE AND STARTWITHWINDOWS=\"0\"', 52)" % sequence,
    ]


def guid(name):
    return "{%s}" % str(uuid.uuid5(UPGRADE_CODE, name)).upper()


def product_code(version):
    return guid("product " + version)


def run(command, epoch, cwd=None):
    """Runs the command under faketime, its clock standing at `epoch` (UTC)."""
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    done = subprocess.run(["faketime", "-f", when.strftime("%Y-%m-%d %H:%M:%S")] + command,
                          cwd=cwd, env=dict(os.environ, TZ="UTC"), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    if done.returncode != 0:
        sys.exit("%s: %s" % (command[0], done.stdout.decode("utf-8", "replace").strip()))


def summary(msi, version, code, epoch):
    run(["msibuild", msi, "-s", "boothline now playing " + version, "boothline", "x64;1033", code],
        epoch)


def build(exe, readme, icon, version, epoch, out):
    epoch = max(epoch, 315532800)  # the cabinet's dates start in 1980
    with tempfile.TemporaryDirectory() as work:
        msi = os.path.join(work, "package.msi")
        # The cabinet keeps each file's name and time: the same ones every time.
        for source, name in ((exe, "boothline-now-playing.exe"), (readme, "README.txt"),
                             (icon, "boothline.ico")):
            shutil.copyfile(source, os.path.join(work, name))
            os.utime(os.path.join(work, name), (epoch, epoch))
        defines = {"Version": version, "ProductCode": product_code(version),
                   "Exe": "boothline-now-playing.exe", "Readme": "README.txt",
                   "Icon": "boothline.ico"}
        command = ["wixl", "-a", "x64", "-o", msi]
        for name, value in defines.items():
            command += ["-D", "%s=%s" % (name, value)]
        command.append(os.path.abspath(WXS))
        run(command, epoch, cwd=work)
        query = ["msibuild", msi]
        for statement in TABLES:
            query += ["-q", statement]
        run(query, epoch)
        summary(msi, version, NO_CODE, epoch)
        with open(msi, "rb") as f:
            content = hashlib.sha256(f.read()).hexdigest()
        summary(msi, version, guid("package %s %s" % (version, content)), epoch)
        shutil.copyfile(msi, out)


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__.strip().splitlines()[-1])
    exe, readme, icon, version, epoch, out = sys.argv[1:]
    build(exe, readme, icon, version, int(epoch), out)


if __name__ == "__main__":
    main()
