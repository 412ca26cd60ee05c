#!/usr/bin/env python3
"""Where the key goes, end to end: the real program against tools/fake_service.py, with the
machine's name lookups and trusted certificates its own.

    address_test.py PROGRAM [TEST...]

A run sees a resolv.conf that sends every lookup to a name server of the test's, which keeps the
names asked, and a hosts file without localhost, so that no lookup is answered unseen; on Linux
and under Wine alike the program's lookups reach it. A proxy of the test's opens the tunnels of
https and ends their TLS with a certificate of a test authority, which the run's trust holds
alone: it sees the CONNECT as the proxy of a hotel or a firm would, and what went through the
tunnel as the service does. These runs need a mount namespace of their own (unshare, as root):
without one they are skipped. PROGRAM is the built program; a .exe runs under Wine.
"""

import os
import re
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest

import support
from support import BANNER, stamped

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""

NAME = "DJ Ann"
PAGE = "https://boothline.example/ann"
KEY = "good-key"
IN_CLEAR = ("I won't send your key over plain http to %s: anyone on the way could read it. Start "
            "me with -site and an https:// address.")


def own_namespace_works():
    try:
        return subprocess.run(["unshare", "-m", "true"], timeout=30, **support.QUIET).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class NameServer:
    """A name server on a loopback address of its own, port 53, that answers every question "no
    such name" and keeps the names asked."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        for last in range(2, 250):  # a free address among 127.53.0.x
            try:
                self.socket.bind(("127.53.0.%d" % last, 53))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free address for a name server")
        self.address = self.socket.getsockname()[0]
        self.asked = []
        self.lock = threading.Lock()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                query, peer = self.socket.recvfrom(4096)
            except OSError:
                return
            labels, at = [], 12
            while at < len(query) and query[at]:
                labels.append(query[at + 1:at + 1 + query[at]].decode(errors="replace"))
                at += 1 + query[at]
            with self.lock:
                self.asked.append(".".join(labels))
            # The question again, with "no such name" (RCODE 3) and no answers.
            reply = query[:2] + b"\x81\x83" + query[4:6] + b"\0\0\0\0\0\0" + query[12:at + 5]
            self.socket.sendto(reply, peer)

    def names(self):
        with self.lock:
            return list(self.asked)

    def close(self):
        self.socket.close()


def make_certificates(folder):
    """A test authority and a certificate it signed for boothline.example; returns the
    authority's file, the certificate's and its key's."""
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "cert.key")
    request, extensions = os.path.join(folder, "cert.csr"), os.path.join(folder, "ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=DNS:boothline.example\nbasicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    for command in (
            ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=boothline test CA",
             "-keyout", ca_key, "-out", ca, "-days", "2",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
            ["req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=boothline.example",
             "-keyout", key, "-out", request],
            ["x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
             "-out", cert, "-days", "2", "-extfile", extensions]):
        subprocess.run(["openssl"] + command, check=True, timeout=60, **support.QUIET)
    return ca, cert, key


class TunnelProxy:
    """An HTTP proxy on 127.0.0.1 that opens the tunnel of every CONNECT, ends its TLS with the
    given certificate and hands what comes through to the service at `service_port`, as plain
    http. Keeps the head of every request it was sent itself (the CONNECTs)."""

    def __init__(self, cert, key, service_port):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.service_port = service_port
        self.heads = []
        self.lock = threading.Lock()
        proxy = self

        class Connection(socketserver.BaseRequestHandler):
            def handle(self):
                proxy.tunnel(self.request)

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Connection)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def tunnel(self, connection):
        with connection:
            connection.settimeout(30)
            head = b""
            while b"\r\n\r\n" not in head:
                data = connection.recv(65536)
                if not data:
                    return
                head += data
            with self.lock:
                self.heads.append(head[:head.index(b"\r\n\r\n") + 4])
            if not head.startswith(b"CONNECT "):
                connection.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n"
                                   b"Connection: close\r\n\r\n")
                return
            connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            try:
                inside = self.context.wrap_socket(connection, server_side=True)
            except (OSError, ssl.SSLError):
                return
            with inside, socket.create_connection(("127.0.0.1", self.service_port)) as service:
                service.settimeout(30)
                threading.Thread(target=self.pipe, args=(service, inside), daemon=True).start()
                self.pipe(inside, service)

    @staticmethod
    def pipe(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except (OSError, ssl.SSLError):
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def connects(self):
        with self.lock:
            return [h for h in self.heads if h.startswith(b"CONNECT ")]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@unittest.skipUnless(own_namespace_works(), "needs a mount namespace of its own (unshare)")
class AddressTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="bl-address-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.folder]))
        self.names = NameServer()
        self.addCleanup(self.names.close)
        self.service = support.FakeService([KEY], NAME, PAGE)
        self.addCleanup(self.service.stop)
        self.mounts = {"/etc/resolv.conf": self.write("resolv.conf",
                                                      "nameserver %s\n" % self.names.address),
                       "/etc/hosts": self.write("hosts", "")}

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def prefix(self):
        """The command that runs the program with the test's files in place of the machine's."""
        script = " && ".join('mount --bind "$%d" %s' % (i + 1, target)
                             for i, target in enumerate(self.mounts)) + ' && shift %d && exec "$@"'
        return (["unshare", "-m", "sh", "-c", script % len(self.mounts), "sh"]
                + list(self.mounts.values()))

    def machine(self, extra_env=None):
        machine = support.Machine(PROGRAM, extra_env)
        self.addCleanup(machine.close)
        return machine

    def start(self, machine, args):
        proc = machine.popen(args, self.prefix(), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return support.Running(proc)

    def sign_in(self, machine, args):
        """Runs the program until it has signed in, then stops it with Ctrl+C."""
        program = self.start(machine, args)
        try:
            program.wait_for(stamped("Connected to %s. Your page: %s" % (NAME, PAGE)), 60)
            program.interrupt()
            self.assertEqual(program.finish(), 0)
        finally:
            program.kill()
        return program

    def test_a_misspelt_address_of_this_computer_is_refused_without_a_lookup(self):
        machine = self.machine()
        port = self.service.port
        for site in ("http://127.0.0.09:%d" % port, "http://127.00.0.099:%d" % port,
                     "http://127.0.0.010:%d" % port, "http://127.1:%d" % port):
            with self.subTest(site=site):
                program = self.start(machine, ["-site", site, "-key", KEY])
                self.assertEqual(program.finish(), 1)
                self.assertEqual(program.err, b"")
                self.assertRegex(program.out, re.compile(
                    b"^" + re.escape(BANNER) + stamped(IN_CLEAR % site).pattern + b"$"))
        self.assertEqual(self.service.requests(), [], "nothing sent")
        self.assertIsNone(machine.settings_file(), "nothing saved")
        self.assertEqual(self.names.names(), [], "no name looked up")

    def test_localhost_is_reached_without_a_lookup(self):
        machine = self.machine()
        site = "http://localhost:%d" % self.service.port
        self.sign_in(machine, ["-site", site, "-key", KEY])
        self.assertEqual(self.service.keys_sent(), ["Bearer " + KEY])
        self.assertEqual(self.names.names(), [], "no name looked up")

    def test_the_key_goes_through_a_proxys_tunnel_never_into_its_connect(self):
        ca, cert, key = make_certificates(self.folder)
        # The test authority is the only one the run trusts.
        self.mounts["/etc/ssl/certs/ca-certificates.crt"] = ca
        proxy = TunnelProxy(cert, key, self.service.port)
        self.addCleanup(proxy.close)
        machine = self.machine({"HTTPS_PROXY": proxy.url, "https_proxy": proxy.url})
        self.sign_in(machine, ["-site", "https://boothline.example", "-key", KEY])
        connects = proxy.connects()
        self.assertTrue(connects, "the run went through the proxy")
        for head in connects:
            self.assertTrue(head.startswith(b"CONNECT boothline.example:443 HTTP/1.1\r\n"), head)
            self.assertNotIn(b"authorization:", head.lower())
            self.assertNotIn(KEY.encode(), head)
        self.assertEqual(self.service.keys_sent(), ["Bearer " + KEY],
                         "the key reached the service inside the tunnel")


if __name__ == "__main__":
    support.main(__doc__)
