#!/usr/bin/env python3
"""Checks the Windows resources and the header of boothline-now-playing.exe by reading the PE
file itself: the version resource, the icon, the manifest, a link time stamp of zero, and the
DLLs imported at start.

Usage: resources_test.py EXE VERSION
"""
import re
import struct
import sys
import unittest

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# Windows 10's KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs), and
# kernel32's own ntdll: always loaded from System32, never from the .exe's folder.
KNOWN_DLLS = {"advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus",
              "imagehlp", "imm32", "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ntdll",
              "ole32", "oleaut32", "psapi", "rpcrt4", "sechost", "setupapi", "shcore", "shell32",
              "shlwapi", "user32", "wldap32", "ws2_32"}


class PeFile:
    """The parts of a PE file the checks need: the file header's time stamp and the resources,
    as {type: {name: data}} (first language of each)."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.timestamp = struct.unpack_from("<I", data, pe + 8)[0]
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        import_rva, _ = struct.unpack_from("<II", data, directories + 1 * 8)
        rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))
        # The import directory: descriptors of 20 bytes, the fourth field the name's address, up to
        # one of zeros.
        self.imports = []
        at = self.offset(import_rva) if import_rva else None
        while at is not None and any(data[at:at + 20]):
            name = self.offset(struct.unpack_from("<I", data, at + 12)[0])
            self.imports.append(data[name:data.index(b"\0", name)].decode("ascii"))
            at += 20
        self.resources = {}
        if rsrc_rva:
            base = self.offset(rsrc_rva)
            for kind, kind_entry in self.directory(base, base):
                names = {}
                for name, name_entry in self.directory(base, base + kind_entry):
                    _, lang_entry = self.directory(base, base + name_entry)[0]
                    rva, size = struct.unpack_from("<II", data, base + lang_entry)
                    names[name] = data[self.offset(rva):self.offset(rva) + size]
                self.resources[kind] = names

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address %#x outside every section" % rva)

    def directory(self, base, at):
        named, numbered = struct.unpack_from("<12xHH", self.data, at)
        entries = []
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", self.data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = self.data[start:start + 2 * length].decode("utf-16-le")
            entries.append((name, target & 0x7FFFFFFF))
        return entries


def version_nodes(block, at, end):
    """Reads the nodes of a VS_VERSIONINFO block between two offsets: a list of
    (key, value bytes, value is text, children)."""
    nodes = []
    while end - at >= 6:
        length, value_length, is_text = struct.unpack_from("<HHH", block, at)
        if length == 0:
            break
        key_end = at + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[at + 6:key_end].decode("utf-16-le")
        value = (key_end + 2 + 3) & ~3
        value_end = value + (2 * value_length if is_text else value_length)
        children = version_nodes(block, (value_end + 3) & ~3, at + length)
        nodes.append((key, block[value:value_end], is_text, children))
        at = (at + length + 3) & ~3
    return nodes


def version_info(block):
    """Reads a VS_VERSIONINFO block: returns (fixed file info fields, {string name: value})."""
    [(key, value, _, children)] = version_nodes(block, 0, len(block))
    assert key == "VS_VERSION_INFO", key
    strings = {}
    for section, _, _, tables in children:
        if section == "StringFileInfo":
            for _, _, _, entries in tables:
                for name, text, _, _ in entries:
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
    return struct.unpack("<13I", value), strings


class Resources(unittest.TestCase):
    exe = None
    version = None

    @classmethod
    def setUpClass(cls):
        with open(cls.exe, "rb") as f:
            cls.pe = PeFile(f.read())

    def test_no_link_time_stamp(self):
        self.assertEqual(self.pe.timestamp, 0)

    def test_only_known_dlls_imported_at_start(self):
        # Any other DLL imported at start Windows would look for in the .exe's folder first, where
        # anything may lie beside a download; WinHTTP, CRYPT32 and Secur32 are delay-loaded.
        names = {name.lower().removesuffix(".dll") for name in self.pe.imports}
        self.assertIn("kernel32", names)
        self.assertEqual(names - KNOWN_DLLS, set())

    def test_version_resource(self):
        fixed, strings = version_info(self.pe.resources[RT_VERSION][1])
        self.assertEqual(fixed[0], 0xFEEF04BD)
        major, minor, patch = (int(n) for n in self.version.split("."))
        numbers = ((major << 16) | minor, patch << 16)
        self.assertEqual(fixed[2:4], numbers, "FILEVERSION")
        self.assertEqual(fixed[4:6], numbers, "PRODUCTVERSION")
        self.assertEqual(fixed[9], 1, "FILETYPE: an application")
        for name, value in [("CompanyName", "boothline"),
                            ("LegalCopyright", "Copyright (C) 2026 boothline"),
                            ("ProductName", "boothline now playing"),
                            ("FileDescription", "boothline now playing"),
                            ("ProductVersion", self.version),
                            ("FileVersion", self.version),
                            ("OriginalFilename", "boothline-now-playing.exe")]:
            self.assertEqual(strings.get(name), value, name)

    def test_icon(self):
        group = self.pe.resources[RT_GROUP_ICON][1]
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind), (0, 1))
        sizes = []
        for i in range(count):
            width, _, _, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            image = self.pe.resources[RT_ICON][ident]
            self.assertEqual(len(image), size)
            self.assertEqual(bits, 32)
            if width == 0:
                self.assertTrue(image.startswith(b"\x89PNG\r\n\x1a\n"), "256 pixels as PNG")
            else:
                self.assertEqual(struct.unpack_from("<Iii", image, 0), (40, width, 2 * width))
            sizes.append(width or 256)
        self.assertEqual(sorted(sizes), [16, 24, 32, 48, 256])

    def test_manifest(self):
        manifest = self.pe.resources[RT_MANIFEST][1].decode("utf-8")
        self.assertRegex(manifest, r'<requestedExecutionLevel level="asInvoker"')
        self.assertIn('<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>', manifest)
        self.assertRegex(manifest, r"<longPathAware[^>]*>true</longPathAware>")
        self.assertIsNone(re.search("activeCodePage", manifest))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    Resources.exe, Resources.version = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
