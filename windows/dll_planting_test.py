#!/usr/bin/env python3
"""A DLL planted beside the .exe is never loaded: the program and a copy of planted.dll named
winhttp.dll in one folder, as a download folder may hold them, run from there under Wine with a
native winhttp.dll preferred (Wine would otherwise always use its own). A control program that
imports WinHTTP at start shows that the set-up loads the planted copy; the program, reaching a TLS
server with an untrusted certificate (WinHTTP, then its own TLS probe through Secur32 and
CRYPT32), must not.

Planted copies of secur32.dll and crypt32.dll would be loaded under Wine all the same, by Wine's
own winhttp.dll: it delay-loads both, and Wine resolves those loads with the .exe's folder first,
whatever the process set with SetDefaultDllDirectories. No code of the program's is involved, so
Wine cannot show those two here.

Usage: dll_planting_test.py EXE PLANTED_DLL CONTROL_EXE
"""
import os
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WINE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools",
                    "wine.sh")
PLANTED = b"planted DLL loaded"


class DllPlanting(unittest.TestCase):
    exe = planted = control = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="bl-planted-")
        for path in (cls.exe, cls.control):
            shutil.copy(path, cls.folder)
        shutil.copy(cls.planted, os.path.join(cls.folder, "winhttp.dll"))
        # Wine's services start with their output away from the test's pipes.
        subprocess.run([WINE, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        cls.env = dict(os.environ, WINEDEBUG="-all",
                       WINEDLLOVERRIDES="winhttp=n,b")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def start(self, exe, args=()):
        return subprocess.Popen([WINE, os.path.basename(exe)] + list(args), cwd=self.folder,
                                env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def test_the_set_up_loads_a_planted_dll_imported_at_start(self):
        control = self.start(self.control)
        _, err = control.communicate(timeout=60)
        self.assertIn(PLANTED, err)

    def test_the_program_loads_none(self):
        tmp = tempfile.mkdtemp(prefix="bl-planted-tls-")
        self.addCleanup(shutil.rmtree, tmp, True)
        key, cert = os.path.join(tmp, "key.pem"), os.path.join(tmp, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(server.close)

        def shake_hands():
            while True:
                try:
                    connection, _ = server.accept()
                except OSError:
                    return
                try:
                    with context.wrap_socket(connection, server_side=True):
                        pass
                except (OSError, ssl.SSLError):
                    pass  # the client gives up on the certificate

        threading.Thread(target=shake_hands, daemon=True).start()
        url = "https://127.0.0.1:%d" % server.getsockname()[1]
        program = self.start(self.exe, ["-key", "k", "-site", url])
        self.addCleanup(program.kill)
        line = (b'Can\'t reach boothline (Get "%s/api/now-playing": server certificate not '
                b'trusted)' % url.encode())
        out, err = b"", b""
        deadline = time.monotonic() + 60
        while line not in out and time.monotonic() < deadline:
            ready, _, _ = select.select([program.stdout, program.stderr], [], [], 1)
            for stream in ready:
                chunk = os.read(stream.fileno(), 65536)
                if stream is program.stdout:
                    out += chunk
                else:
                    err += chunk
            if program.poll() is not None and not ready:
                break
        program.kill()
        rest_out, rest_err = program.communicate(timeout=30)
        out, err = out + rest_out, err + rest_err
        self.assertIn(line, out, "the program used WinHTTP and its TLS probe; it said:\n%s%s"
                      % (out.decode(errors="replace"), err.decode(errors="replace")))
        self.assertNotIn(PLANTED, err)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    DllPlanting.exe, DllPlanting.planted, DllPlanting.control = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
