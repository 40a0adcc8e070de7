"""The board as strangers reach it: slow and hostile clients, oversized and forged
headers, refused bodies followed by pipelined requests, posts from other sites,
clients behind a proxy, caching and a board served below a path. Against a real
kavro5-board on an ephemeral 127.0.0.1 port; every wait is bounded."""
import http.client
import json
import os
import re
import select
import socket
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import Folder, Server, fresh_database, report_blocks  # noqa: E402
from server_test import raw_exchange, sql  # noqa: E402

BLOCKS = report_blocks()
UNLIMITED = ("--posts-per-minute", "0", "--reads-per-minute", "0")
SECURITY_HEADERS = ["content-security-policy", "x-content-type-options", "referrer-policy", "x-frame-options",
                    "cache-control"]


def wait_until(condition, timeout=30, what="condition"):
    """Polls `condition` until it holds; fails after `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def statuses(raw):
    """The status of every answer in bytes read from one connection."""
    return [int(s) for s in re.findall(rb"(?m)^HTTP/1\.[01] (\d{3}) ", raw)]


def head_fields(raw):
    """Header (lower-case name, value) pairs of the first answer."""
    head = raw.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")[1:]
    return [(line.split(":", 1)[0].strip().lower(), line.split(":", 1)[1].strip()) for line in head]


def raw_read(sock):
    """Everything until the board closes the connection."""
    chunks = []
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)


def memory_kib(pid, field):
    """VmRSS or VmHWM (the peak) of a process, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(field)


def closed_by_peer(sock):
    """True once the other end has closed (or reset) the connection."""
    if not select.select([sock], [], [], 0)[0]:
        return False
    try:
        return sock.recv(65536) == b""
    except OSError:
        return True


class Board(unittest.TestCase):
    """A board of its own for each test: the limits under test differ."""

    def start(self, *extra):
        folder = Folder()
        path = folder.__enter__()
        self.addCleanup(folder.__exit__, None, None, None)
        self.db = fresh_database(path)
        server = Server(self.db, *extra)
        self.addCleanup(server.stop)
        return server

    def connect(self, server):
        sock = socket.create_connection(("127.0.0.1", server.port), timeout=30)
        self.addCleanup(sock.close)
        return sock


class SlowClients(Board):
    def test_slow_clients_hold_no_thread_and_meet_the_deadline(self):
        server = self.start("--threads", "2", "--request-timeout", "3", "--max-connections-per-client", "0",
                            *UNLIMITED)
        slow = [self.connect(server) for _ in range(40)]
        for sock in slow:
            sock.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
        stop = threading.Event()
        cut = set()

        def drip():  # one more header line every half second, on every connection
            while not stop.is_set() and len(cut) < len(slow):
                for i, sock in enumerate(slow):
                    if i not in cut:
                        try:
                            sock.sendall(b"X-Slow: 1\r\n")
                        except OSError:
                            cut.add(i)
                stop.wait(0.5)
        dripper = threading.Thread(target=drip)
        dripper.start()
        self.addCleanup(dripper.join)
        self.addCleanup(stop.set)

        for _ in range(5):  # others are served meanwhile
            status, _, page = server.get("/")
            self.assertEqual(status, 200)
        # Each slow request is cut at its deadline however busy it keeps the line.
        wait_until(lambda: len(cut) == len(slow) or all(closed_by_peer(s) for s in slow), 60,
                   "the board to close the slow connections")


class HeaderLimits(Board):
    def test_too_many_or_too_large_headers_are_refused(self):
        server = self.start(*UNLIMITED)
        many = b"GET / HTTP/1.1\r\nHost: x\r\n" + b"".join(b"X-H%d: v\r\n" % i for i in range(150)) + b"\r\n"
        self.assertEqual(statuses(raw_exchange(server.port, many)), [431])
        large = b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * (64 * 1024) + b"\r\n\r\n"
        try:
            answer = raw_exchange(server.port, large)
            self.assertIn(statuses(answer), ([431], []))  # refused, or cut while it was still sending
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.assertEqual(server.get("/")[0], 200)

    def test_a_refused_request_line_is_answered_at_once_and_charged(self):
        # Three reads a minute: each refusal takes one, so the fourth request waits.
        server = self.start("--posts-per-minute", "0", "--reads-per-minute", "3")
        for what, target in [("500 parameters", b"/?" + b"&".join([b"a"] * 500)),
                             ("a 9 KB target", b"/?q=" + b"a" * (9 * 1024)),
                             ("3000 parameters", b"/?" + b"&".join([b"a"] * 3000))]:
            with self.subTest(what):
                start = time.monotonic()
                answer = raw_exchange(server.port, b"GET " + target + b" HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertEqual(statuses(answer), [414], answer[:200])
                self.assertIn(("connection", "close"), head_fields(answer))
                self.assertIn("text/html", dict(head_fields(answer)).get("content-type", ""))
                self.assertLess(time.monotonic() - start, 5)  # not left to the idle timeout (10 s)
        self.assertEqual(server.get("/?" + "&".join(["a"] * 100))[0], 429)

    def test_a_request_line_without_end_does_not_grow_memory(self):
        server = self.start(*UNLIMITED)
        idle = memory_kib(server.pid, "VmHWM")
        sock = self.connect(server)
        sent = 0
        chunk = b"GET /" + b"a" * (1024 * 1024 - 5)
        end = time.monotonic() + 60
        try:
            while sent < 200 * 1024 * 1024 and time.monotonic() < end:
                sock.sendall(chunk)
                chunk = b"a" * len(chunk)
                sent += len(chunk)
        except OSError:
            pass  # the board closed it: what we want
        self.assertEqual(server.get("/")[0], 200)
        self.assertLess(memory_kib(server.pid, "VmHWM") - idle, 10 * 1024)


class RefusedBodies(Board):
    # (case, extra options, request line and headers, status). The body is a whole
    # request of its own: a board that refused without reading it, then went on
    # reading, would answer it as the next request.
    cases = [
        ("too large", (), b"POST /posts HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          b"Content-Length: 9000000\r\n", 413),
        ("not json", (), b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n", 415),
        ("other site", (), b"POST /posts HTTP/1.1\r\nHost: x\r\nOrigin: https://evil.example\r\n"
                           b"Content-Type: application/x-www-form-urlencoded\r\n", 403),
        ("two lengths", (), b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                            b"Content-Length: 36\r\nContent-Length: 0\r\n", 400),
        ("a length and chunked", (), b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                     b"Transfer-Encoding: chunked\r\nContent-Length: 36\r\n", 400),
        ("too many posts", ("--posts-per-minute", "1"),
         b"POST /posts HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n", 429),
    ]

    def test_a_refused_body_is_never_read_as_the_next_request(self):
        smuggled = b"GET /posts/new HTTP/1.1\r\nHost: x\r\n\r\n"
        for name, extra, head, status in self.cases:
            with self.subTest(name):
                server = self.start(*extra)
                if status == 429:
                    server.post_form("/posts", {"report": "x"})
                if b"Content-Length" not in head:
                    head += b"Content-Length: %d\r\n" % len(smuggled)
                answer = raw_exchange(server.port, head + b"\r\n" + smuggled)
                self.assertEqual(statuses(answer), [status])
                self.assertIn(("connection", "close"), head_fields(answer))


class ConnectionCaps(Board):
    def hold(self, server, count):
        held = [self.connect(server) for _ in range(count)]
        get = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"
        for sock in held:  # each one answered: all of them are open on the board
            sock.sendall(get)
            self.assertEqual(statuses(sock.recv(65536)), [200])
        return held

    def test_one_client_cannot_hold_more_connections_than_its_share(self):
        server = self.start("--max-connections-per-client", "3", *UNLIMITED)
        held = self.hold(server, 3)
        extra = self.connect(server)
        wait_until(lambda: closed_by_peer(extra), 30, "the fourth connection to be closed")
        held[0].close()

        def served():
            try:
                return server.get("/")[0] == 200
            except ConnectionError:
                return False  # the board has not seen the close yet
        wait_until(served, 30, "a connection once one closed")

    def test_past_the_total_a_connection_waits_for_a_free_one(self):
        server = self.start("--max-connections", "3", "--threads", "1", *UNLIMITED)
        held = self.hold(server, 3)
        extra = self.connect(server)
        extra.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        # Had the board taken the fourth, its request would be answered while the three wait.
        self.assertFalse(select.select([extra], [], [], 0.5)[0])
        # Once one of the three is done, the fourth is taken and answered.
        held[0].sendall(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertEqual(statuses(raw_read(held[0])), [200])
        self.assertEqual(statuses(raw_read(extra)), [200])


class ProxyClients(Board):
    def test_behind_a_trusted_proxy_the_last_address_counts_ipv6_by_64(self):
        server = self.start("--trust-proxy", "--posts-per-minute", "2")
        # (X-Forwarded-For values posted in turn, the status of each)
        cases = [
            (["198.51.100.1, 203.0.113.9", "10.0.0.1,203.0.113.9", "203.0.113.9"], [422, 422, 429]),
            (["203.0.113.10", "203.0.113.11", "203.0.113.12"], [422, 422, 422]),
            (["2001:db8:1:2::1", "2001:db8:1:2:ffff::5", "2001:DB8:1:2::9"], [422, 422, 429]),
            (["2001:db8:1:3::1", "::ffff:192.0.2.7", "192.0.2.7"], [422, 422, 422]),
            (["192.0.2.7"], [429]),
        ]
        for forwarded, expected in cases:
            with self.subTest(forwarded=forwarded):
                got = [server.post_form("/posts", {"report": "x"}, {"X-Forwarded-For": f})[0] for f in forwarded]
                self.assertEqual(got, expected)
        # Two header lines: the proxy appended the last one.
        for first in ["203.0.113.51", "203.0.113.52", "203.0.113.60"]:
            raw = (b"POST /posts HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 8\r\n"
                   b"Content-Type: application/x-www-form-urlencoded\r\nX-Forwarded-For: %s\r\n"
                   b"X-Forwarded-For: 203.0.113.60\r\n\r\nreport=x" % first.encode())
            self.assertEqual(statuses(raw_exchange(server.port, raw)), [422 if first != "203.0.113.60" else 429])


class Origins(Board):
    def test_posts_only_as_json_or_from_the_boards_own_pages(self):
        server = self.start(*UNLIMITED)
        own = "http://127.0.0.1:%d" % server.port
        form = "application/x-www-form-urlencoded"
        cases = [
            ("/api/runs", "text/plain", {}, 415),
            ("/api/runs", form, {}, 415),
            ("/api/runs", "", {}, 415),
            ("/api/runs", "application/json; charset=utf-8", {}, 422),
            ("/api/runs", "Application/JSON", {"Origin": "https://evil.example"}, 422),
            ("/posts", form, {"Origin": "https://evil.example"}, 403),
            ("/posts", form, {"Origin": "null"}, 403),
            ("/posts", form, {"Origin": own + ".evil.example"}, 403),
            ("/posts", form, {"Sec-Fetch-Site": "cross-site", "Origin": own}, 403),
            ("/posts", form, {"Sec-Fetch-Site": "same-site"}, 403),
            ("/posts/1/delete", form, {"Origin": "https://evil.example"}, 403),
            ("/posts", form, {"Origin": own}, 422),
            ("/posts", form, {"Sec-Fetch-Site": "same-origin", "Origin": own}, 422),
            ("/posts", form, {}, 422),
        ]
        for path, kind, headers, status in cases:
            with self.subTest(path=path, kind=kind, headers=headers):
                h = dict(headers)
                if kind:
                    h["Content-Type"] = kind
                body = b"{}" if path.startswith("/api/") else b"report=x"
                got, answer_headers, text = server.request("POST", path, body, h)
                self.assertEqual(got, status, text[:200])
                if status in (403, 415) and path.startswith("/api/"):
                    self.assertTrue(json.loads(text)["error"])
        self.assertEqual(server.api("/api/runs")[1]["matching"], 0)


class ErrorAnswers(Board):
    def test_every_answer_carries_each_common_header_once(self):
        server = self.start("--posts-per-minute", "2", "--reads-per-minute", "0")
        h = b"Host: x\r\nConnection: close\r\n"
        requests = [
            (b"GET /nothing HTTP/1.1\r\n" + h + b"\r\n", 404),
            (b"DELETE /posts/1 HTTP/1.1\r\n" + h + b"\r\n", 405),
            (b"POST /posts HTTP/1.1\r\n" + h + b"Content-Length: 999999999\r\n\r\n", 413),
            (b"GET / HTTP/1.1\r\n" + h + b"".join(b"X-%d: v\r\n" % i for i in range(150)) + b"\r\n", 431),
            (b"POST /api/runs HTTP/1.1\r\n" + h + b"Content-Length: 0\r\n\r\n", 415),
            (b"POST /posts HTTP/1.1\r\n" + h + b"Origin: https://evil.example\r\nContent-Length: 0\r\n\r\n", 403),
            (b"POST /posts HTTP/1.1\r\n" + h + b"Content-Length: 0\r\n\r\n", 429),
            (b"GET / HTTP/1.1\r\n" + h + b"\r\n", 200),
        ]
        for raw, status in requests:
            with self.subTest(status=status):
                answer = raw_exchange(server.port, raw)
                self.assertEqual(statuses(answer), [status])
                names = [name for name, _ in head_fields(answer)]
                for header in SECURITY_HEADERS:
                    self.assertEqual(names.count(header), 1, header)

    def test_a_failure_is_answered_and_logged_without_the_clients_control_characters(self):
        server = self.start(*UNLIMITED)
        sql(self.db, ["DROP TABLE posts"])
        answer = raw_exchange(server.port, b"GET /?page=1&x=%1B%5B2J%07x%0Ay HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertEqual(statuses(answer), [500])
        self.assertIn("サーバーで問題が起きました", answer.decode("utf-8", "replace"))
        names = [name for name, _ in head_fields(answer)]
        for header in SECURITY_HEADERS:
            self.assertEqual(names.count(header), 1, header)
        self.assertIn(("cache-control", "no-store"), head_fields(answer))
        log = server.log()
        self.assertIn(b"\\x1b[2J\\x07x\\x0ay", log)
        self.assertEqual(re.findall(rb"[\x00-\x09\x0b-\x1f\x7f]", log), [])
        self.assertEqual(log.count(b"\n"), 1, log)


class Caching(Board):
    def test_public_pages_are_tagged_and_forms_never_kept(self):
        server = self.start(*UNLIMITED)
        status, headers, _ = server.post_form("/posts", {"report": BLOCKS[0]})
        post = headers["location"]
        kept = ["/", "/?page=1", post]
        for path in kept:
            with self.subTest(path=path):
                status, headers, body = server.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["cache-control"], "public, max-age=0, s-maxage=10")
                tag = headers["etag"]
                for seen in [tag, "W/" + tag, '"other", ' + tag]:
                    status, again, body = server.get(path, {"If-None-Match": seen})
                    self.assertEqual((status, body), (304, ""))
                    self.assertEqual(again["etag"], tag)
                self.assertEqual(server.get(path, {"If-None-Match": '"other"'})[0], 200)
        for path in ["/?page=2", "/posts/new", "/api/runs", "/posts/999"]:
            with self.subTest(path=path):
                self.assertEqual(server.get(path)[1]["cache-control"], "no-store")
        self.assertEqual(server.post_form("/posts", {"report": "x"})[1]["cache-control"], "no-store")
        before = server.get("/")[1]["etag"]
        server.post_form("/posts", {"report": BLOCKS[1]})
        self.assertNotEqual(server.get("/")[1]["etag"], before)

    def test_a_comparison_is_kept_until_one_of_its_posts_goes(self):
        server = self.start(*UNLIMITED)
        ids = []
        for block in BLOCKS:
            status, headers, _ = server.post_form("/posts", {"report": block, "delete_key": "key-45678"})
            ids.append(int(headers["location"].rsplit("/", 1)[1]))
        path = "/compare?id=%d&id=%d&id=%d" % tuple(ids)
        status, headers, _ = server.get(path)
        self.assertEqual((status, headers["cache-control"]), (200, "public, max-age=0, s-maxage=10"))
        tag = headers["etag"]
        self.assertEqual(server.get(path, {"If-None-Match": tag})[0], 304)
        self.assertEqual(server.post_form("/posts/%d/delete" % ids[1], {"delete_key": "key-45678"})[0], 200)
        status, headers, _ = server.get(path, {"If-None-Match": tag})
        self.assertEqual(status, 404)
        self.assertEqual(headers["cache-control"], "no-store")
        status, headers, _ = server.get("/compare?id=%d&id=%d" % (ids[0], ids[2]), {"If-None-Match": tag})
        self.assertEqual(status, 200)
        self.assertNotEqual(headers["etag"], tag)


class BasePath(Board):
    def test_a_board_below_a_path_links_posts_and_redirects_below_it(self):
        server = self.start("--base-path", "/kavro5", *UNLIMITED)
        status, headers, _ = server.post_form("/kavro5/posts", {"report": BLOCKS[0], "name": "x"})
        self.assertEqual(status, 303)
        self.assertRegex(headers["location"], r"^/kavro5/posts/\d+$")
        status, headers, _ = server.get("/kavro5")
        self.assertEqual((status, headers["location"]), (308, "/kavro5/"))
        self.assertEqual(server.get("/")[0], 404)
        self.assertEqual(server.get("/posts/new")[0], 404)
        _, listing = server.api("/kavro5/api/runs")
        self.assertRegex(listing["runs"][0]["url"], r"^/posts/\d+$")  # relative to the board, as --post reads it

        seen, todo = set(), ["/kavro5/", headers["location"]]
        while todo:  # every link and form of every page, followed
            path = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            status, _, page = server.get(path)
            self.assertEqual(status, 200, path)
            for attr, link in re.findall(r'(href|src|action)="([^"]*)"', page):
                link = link.replace("&amp;", "&")
                self.assertTrue(link.startswith("/kavro5/"), (path, link))
                if attr != "action" and len(seen) < 30:
                    todo.append(link)
        self.assertIn("/kavro5/board.css", seen)


if __name__ == "__main__":
    unittest.main(verbosity=2)
