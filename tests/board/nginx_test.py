"""The board behind a real nginx, as the package sets it up: the shipped site file
and the options of the shipped unit, on free 127.0.0.1 ports. Visitors come from
other loopback addresses (127.0.0.2, 127.0.0.3), so nginx tells them apart."""
import http.client
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import Folder, Server, fresh_database, report_blocks  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"
BLOCKS = report_blocks()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unit_options():
    """The options the shipped unit starts the board with, but --listen and --db."""
    with open(os.path.join(DATA, "kavro5-board.service.in")) as f:
        line = next(line for line in f if line.startswith("ExecStart="))
    words = shlex.split(line.split("=", 1)[1])[1:]
    options = []
    while words:
        word = words.pop(0)
        if word in ("--listen", "--db"):
            words.pop(0)
        else:
            options.append(word)
    return options


class Nginx:
    """nginx with the shipped site file, pointed at `board_port` (or a list of
    ports: an upstream of several boards), on a free port."""

    def __init__(self, folder, board_port):
        # The free port can be taken by another program before nginx binds it:
        # then nginx says so and another port is tried, twice at most.
        for attempt in range(1, 4):
            try:
                self.start(folder, board_port)
                return
            except RuntimeError as e:
                if attempt == 3 or "Address already in use" not in str(e):
                    raise
                print("nginx: port %d was taken meanwhile (try %d)" % (self.port, attempt))

    def start(self, folder, board_port):
        with open(os.path.join(DATA, "nginx", "kavro5-board")) as f:
            site = f.read()
        self.port = free_port()
        site = site.replace("listen 80;", "listen 127.0.0.1:%d;" % self.port).replace("listen [::]:80;", "")
        ports = board_port if isinstance(board_port, list) else [board_port]
        site = site.replace("server 127.0.0.1:8080;", "\n    ".join("server 127.0.0.1:%d;" % p for p in ports))
        site = site.replace("/var/lib/nginx/kavro5-board-cache", os.path.join(folder, "cache"))
        with open(os.path.join(folder, "site.conf"), "w") as f:
            f.write(site)
        temp = "".join("%s_temp_path %s/%s;\n" % (kind, folder, kind)
                       for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        conf = os.path.join(folder, "nginx.conf")
        with open(conf, "w") as f:
            f.write("%sworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                    "events { worker_connections 256; }\n"
                    "http {\naccess_log off;\n%sinclude %s/site.conf;\n}\n"
                    % ("user root;\n" if os.geteuid() == 0 else "", folder, folder, temp, folder))
        self.folder = folder
        self.proc = subprocess.Popen([NGINX, "-p", folder, "-c", conf, "-g", "daemon off;"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Up once it answers; it says why when it cannot start.
        for _ in range(600):
            if self.proc.poll() is not None:
                raise RuntimeError("nginx did not start: " + self.proc.stderr.read().decode())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                try:
                    self.proc.wait(0.05)
                except subprocess.TimeoutExpired:
                    pass
        raise RuntimeError("nginx did not answer")

    def stop(self):
        self.proc.send_signal(signal.SIGQUIT)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()

    def request(self, visitor, method, path, body=None, headers=None):
        """(status, headers, body) of one request from loopback address `visitor`."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30, source_address=(visitor, 0))
        try:
            conn.request(method, path, body=body, headers=headers or {})
            r = conn.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read().decode("utf-8", "replace")
        finally:
            conn.close()


@unittest.skipUnless(os.path.exists(NGINX), "nginx is not installed (scripts/deps.sh installs it)")
class BehindNginx(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.board = Server(fresh_database(cls.folder), *unit_options(), "--posts-per-minute", "3")
        try:
            cls.nginx = Nginx(cls.folder, cls.board.port)
        except Exception:
            cls.board.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()
        cls.board.stop()
        cls.folder_cm.__exit__(None, None, None)

    def test_pages_forms_and_redirects_work_through_the_proxy(self):
        own = {"Origin": "http://127.0.0.1:%d" % self.nginx.port, "Sec-Fetch-Site": "same-origin",
               "Content-Type": "application/x-www-form-urlencoded"}
        body = urllib.parse.urlencode({"report": BLOCKS[0]})
        status, headers, _ = self.nginx.request("127.0.0.4", "POST", "/board/posts", body, own)
        self.assertEqual(status, 303)
        post = headers["location"]
        self.assertRegex(post, r"^/board/posts/\d+$")
        for path in ["/board/", post, "/board/posts/new", "/board/board.css", "/board/api/runs"]:
            with self.subTest(path=path):
                status, _, page = self.nginx.request("127.0.0.4", "GET", path)
                self.assertEqual(status, 200)
                for link in re.findall(r'(?:href|src|action)="([^"]*)"', page):
                    self.assertTrue(link.startswith("/board/"), link)
        status, headers, _ = self.nginx.request("127.0.0.4", "GET", "/board")
        self.assertEqual((status, headers["location"].rsplit(":%d" % self.nginx.port, 1)[-1]), (308, "/board/"))
        # The ranking is kept by nginx for a moment; the tag lets a browser revalidate.
        first = self.nginx.request("127.0.0.4", "GET", "/board/")
        again = self.nginx.request("127.0.0.5", "GET", "/board/", headers={"If-None-Match": first[1]["etag"]})
        self.assertEqual(again[0], 304)
        # A page of another site cannot post through a visitor.
        evil = dict(own, Origin="https://evil.example", **{"Sec-Fetch-Site": "cross-site"})
        self.assertEqual(self.nginx.request("127.0.0.4", "POST", "/board/posts", "report=x", evil)[0], 403)

    def test_the_site_names_no_version_asks_for_https_and_streams_exports(self):
        status, headers, _ = self.nginx.request("127.0.0.6", "GET", "/board/")
        self.assertEqual((status, headers["server"]), (200, "nginx"))
        self.assertEqual(headers["strict-transport-security"], "max-age=31536000")
        status, headers, body = self.nginx.request("127.0.0.6", "GET", "/board/ranking.csv")
        self.assertEqual(status, 200)
        self.assertIn("text/csv", headers["content-type"])
        self.assertNotIn("x-accel-buffering", headers)
        with open(os.path.join(self.folder, "site.conf")) as f:
            site = f.read()
        export = re.search(r"location = /board/ranking\.csv \{(.*?)\}", site, re.S).group(1)
        for line in ("proxy_buffering off;", "proxy_max_temp_file_size 0;", "limit_conn kavro5_board_export"):
            self.assertIn(line, export)

    def test_each_visitor_has_a_limit_of_their_own_that_a_forged_header_cannot_escape(self):
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        got = [self.nginx.request("127.0.0.2", "POST", "/board/posts", "report=x",
                                  dict(form, **{"X-Forwarded-For": "198.51.100.%d" % i}))[0] for i in range(4)]
        self.assertEqual(got, [422, 422, 422, 429])
        self.assertEqual(self.nginx.request("127.0.0.3", "POST", "/board/posts", "report=x", form)[0], 422)


if __name__ == "__main__":
    unittest.main(verbosity=2)
