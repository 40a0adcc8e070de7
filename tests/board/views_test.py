"""Views of the ranking, against a real kavro5-board on 127.0.0.1 (SQLite, or
PostgreSQL beside pg_cluster.sh): sorted by each pass or FPS, paged by number and
from a row across the numbered pages without losing or repeating a post; the
fastest post of each CPU text as posts come and go; the whole ranking view as a
streamed CSV whose size leaves the server's memory alone."""
import csv
import html
import io
import json
import os
import re
import socket
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import BOARD, Folder, Server, fresh_database  # noqa: E402
from data_test import EXTRA, PAGE, link, post_all, ranking_rows  # noqa: E402

SORTS = ["pass1", "pass2", "pass3", "pass4", "pass5", "fps"]


def run(passes, fps, cpu="GenuineIntel(6/5/2:2.3945GHz)", os_name="Debian GNU/Linux 12 (bookworm)",
        name="tester", comment="", delete_key=None):
    """One run whose passes are whole seconds (their sum is the total)."""
    readouts = {"TIME%d" % (i + 1): str(p) for i, p in enumerate(passes)}
    readouts.update(TIMEALL=str(sum(passes)), FPS=fps)
    r = {"schema": 1, "version": "5.0.0", "run_stamp": "2026/12/15 9:00:00", "uncached": False,
         "readouts": readouts,
         "seconds": {"pass%d" % (i + 1): float(p) for i, p in enumerate(passes)} | {"fps_phase": 1.0},
         "images": 612, "clock": {"text": "2.6000G", "mhz": 2600.0},
         "sysinfo": ["# CPU          : " + cpu, "#  " + os_name], "name": name, "comment": comment}
    if delete_key:
        r["delete_key"] = delete_key
    return r


def varied(i, cpu="GenuineIntel(6/5/2:2.3945GHz)"):
    """Post i of a board whose every figure has ties."""
    return run([1 + (i * 7) % 23, 1 + (i * 11) % 29, 1 + (i * 13) % 31, 1 + (i * 17) % 37, 1 + (i * 19) % 41],
               "%.2f" % (10 + (i * 3) % 43), cpu=cpu, name="v%d" % i)


def figure(r, sort):
    return float(r["readouts"]["FPS"]) if sort == "fps" else float(r["readouts"]["TIME" + sort[-1]])


def order(ids, runs, sort):
    """Post numbers in a sort's order: a time fastest first, FPS highest first, ties earlier first."""
    sign = -1 if sort == "fps" else 1
    return [i for i, _ in sorted(zip(ids, runs), key=lambda p: (sign * figure(p[1], sort), p[0]))]


def walk(server, path, rel="next", limit=30):
    """The rows of each page met following `rel` links from `path`."""
    pages = []
    while path and len(pages) < limit:
        status, _, page = server.get(path)
        assert status == 200, (path, status)
        pages.append(ranking_rows(page))
        path = link(page, rel)
    return pages


class Sorting(unittest.TestCase):
    POSTS = 12 * PAGE + 17  # past the numbered pages

    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.server = Server(fresh_database(cls.folder), *EXTRA)
        cpus = ["AuthenticAMD(19/21/0:3.80GHz) AMD Ryzen 7 5800X", "GenuineIntel(6/9C/0:2.00GHz) Intel Celeron"]
        cls.runs = [varied(i, cpus[i % 3 == 0]) for i in range(cls.POSTS)]
        cls.ids = post_all(cls.server, cls.runs)
        totals = [sum(figure(r, "pass%d" % k) for k in range(1, 6)) for r in cls.runs]
        cls.place_of = {i: 1 + sum(1 for u in totals if u < t) for i, t in zip(cls.ids, totals)}

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder_cm.__exit__(None, None, None)

    def test_each_sort_pages_every_post_once_forwards_and_backwards(self):
        for sort in SORTS:
            with self.subTest(sort=sort):
                expected = order(self.ids, self.runs, sort)
                forwards = walk(self.server, "/?sort=" + sort)
                self.assertEqual([i for rows in forwards for _, i in rows], expected)
                self.assertEqual([len(rows) for rows in forwards], [PAGE] * 12 + [17])
                # The total's place stays in the first column.
                self.assertEqual([p for rows in forwards for p, _ in rows], [self.place_of[i] for i in expected])
                _, _, last = self.server.get("/?sort=%s&after=%s" % (sort, self.key(sort, expected[12 * PAGE - 1])))
                backwards = walk(self.server, link(last, "prev"), "prev")
                self.assertEqual(backwards, forwards[-2::-1])
                # Numbered pages are the same pages.
                _, _, tenth = self.server.get("/?sort=%s&page=10" % sort)
                self.assertEqual(ranking_rows(tenth), forwards[9])
                self.assertIn("after=", link(tenth, "next"))

                listing, seen = self.server.api("/api/runs?sort=" + sort)[1], []
                while True:
                    seen += [r["id"] for r in listing["runs"]]
                    if "next" not in listing or len(seen) > self.POSTS:
                        break
                    listing = self.server.api(listing["next"])[1]
                self.assertEqual(seen, expected)

    def key(self, sort, post):
        value = figure(self.runs[self.ids.index(post)], sort)
        return urllib.parse.quote("%r,%d" % (value, post))

    def test_a_filter_keeps_its_sort_and_the_headers_link_each_sort(self):
        ryzen = [i for i, r in zip(self.ids, self.runs) if "Ryzen" in r["sysinfo"][0]]
        for sort in ("pass2", "fps"):
            with self.subTest(sort=sort):
                expected = order(ryzen, [self.runs[self.ids.index(i)] for i in ryzen], sort)
                pages = walk(self.server, "/?q=ryzen&sort=" + sort)
                self.assertEqual([i for rows in pages for _, i in rows], expected)
                self.assertEqual([p for rows in pages for p, _ in rows], [self.place_of[i] for i in expected])
        cases = [("/", "合計 (秒)", "ascending", "順位"),
                 ("/?sort=pass3", "Pass Ⅲ", "ascending", "総合順位"),
                 ("/?q=ryzen&sort=fps", "FPS", "descending", "総合順位")]
        for path, marked, direction, place in cases:
            with self.subTest(path=path):
                _, _, page = self.server.get(path)
                head = re.search(r"<thead>(.*?)</thead>", page).group(1)
                self.assertEqual(re.findall(r'<th class="sorted" aria-sort="(\w+)"><a [^>]*>([^<]*)</a>', head),
                                 [(direction, marked)])
                self.assertTrue(head.startswith("<tr><th>%s</th>" % place))
                links = [html.unescape(h) for h in re.findall(r'<th[^>]*><a href="([^"]*)"', head)]
                q = "q=ryzen&" if "q=" in path else ""
                self.assertEqual(links, ["/" + ("?q=ryzen" if q else "")] + ["/?%ssort=%s" % (q, s) for s in SORTS])
                export = html.unescape(re.search(r'<a class="export" href="([^"]*)"', page).group(1))
                self.assertEqual(export, "/ranking.csv" + path[1:])
                # A new search keeps the sort.
                form = re.search(r'<form method="get" action="/" class="filter">(.*?)</form>', page).group(1)
                self.assertEqual(re.findall(r'<input type="hidden" name="sort" value="(\w+)">', form),
                                 re.findall(r"sort=(\w+)", path))

    def test_hostile_sorts_and_keys(self):
        for sort in ("pass6", "total;DROP TABLE posts", "pass1 DESC", "fps'--", "PASS1", "id"):
            with self.subTest(sort=sort):
                status, _, page = self.server.get("/?sort=" + urllib.parse.quote(sort))
                self.assertEqual(status, 400)
                self.assertIn("並べ替えの指定が正しくありません", page)
                self.assertEqual(self.server.get("/api/runs?sort=" + urllib.parse.quote(sort))[0], 400)
                self.assertEqual(self.server.get("/ranking.csv?sort=" + urllib.parse.quote(sort))[0], 400)
        first = order(self.ids, self.runs, "pass1")
        for key in ("9" * 5000 + ",1", "1e400,1", "-1e308,99999999999999999999", "nan,1", "1,-5", "5,9e18"):
            with self.subTest(key=key[:20]):
                for rel in ("after", "before"):
                    status, _, page = self.server.get("/?sort=pass1&%s=%s" % (rel, urllib.parse.quote(key)))
                    self.assertEqual(status, 200)
        # A key out of reach reads as the first page, or as no rows, never as an error.
        self.assertEqual([i for _, i in ranking_rows(self.server.get("/?sort=pass1&after=1e400,1")[2])], first[:PAGE])
        self.assertEqual(self.server.api("/api/runs")[1]["matching"], self.POSTS)


class BestPerCpu(unittest.TestCase):
    def test_the_fastest_post_of_each_cpu_text_as_posts_come_and_go(self):
        key = "cpu-key-123"
        with Folder() as folder:
            server = Server(fresh_database(folder), *EXTRA)
            try:
                # Many CPU texts, so the list pages; CPU "A" has a tie for its best.
                # Each post named apart: a row shows its own post's columns, also after a
                # deleted best was replaced.
                runs = [run([20 + i % 50, 1, 1, 1, 1], "30", cpu="CPU %03d" % i, name="c%d" % i) for i in range(70)]
                runs += [run([40, 5, 5, 5, 5], "30", cpu="A", name="a60", delete_key=key),
                         run([30, 5, 5, 5, 10], "30", cpu="A", name="a55", delete_key=key),
                         run([30, 5, 5, 10, 5], "30", cpu="A", name="a55-later", delete_key=key),
                         run([50, 5, 5, 5, 5], "30", cpu="A", name="a70")]
                ids = []
                for r in runs:  # one at a time: the tie is between an earlier and a later post
                    ids += post_all(server, [r], clients=1)
                alive = dict(zip(ids, runs))

                def expected():
                    best = {}
                    for i in sorted(alive):
                        r = alive[i]
                        cpu, total = r["sysinfo"][0].split(": ", 1)[1], float(r["readouts"]["TIMEALL"])
                        if cpu not in best or total < best[cpu][0]:
                            best[cpu] = (total, i)
                    return sorted((t, i) for t, i in best.values())

                def rows_of(page):
                    rows = re.findall(r'<tr><td>[^<]*</td><td class="n"><a href="/posts/(\d+)">[^<]*</a></td>'
                                      r'<td class="n">[^<]*</td><td><a href="/posts/\d+">([^<]*)</a>', page)
                    for i, name in rows:
                        self.assertEqual(name, alive[int(i)]["name"], i)
                    return [int(i) for i, _ in rows]

                def cpus_walk(path, rel):
                    pages = []
                    while path and len(pages) < 10:
                        _, _, page = server.get(path)
                        pages.append(rows_of(page))
                        path = link(page, rel)
                    return pages, page

                a = ids[70:]
                for deleted in (None, a[1], a[2], a[0]):
                    with self.subTest(deleted=deleted):
                        if deleted:
                            status, _, _ = server.post_form("/posts/%d/delete" % deleted, {"delete_key": key})
                            self.assertEqual(status, 200)
                            del alive[deleted]
                        pages, _ = cpus_walk("/cpus", "next")
                        self.assertEqual([i for rows in pages for i in rows], [i for _, i in expected()])
                        self.assertEqual([len(rows) for rows in pages], [PAGE, len(expected()) - PAGE])
                # The last page's "previous" leads back to the first.
                _, last = cpus_walk("/cpus", "next")
                back, _ = cpus_walk(link(last, "prev"), "prev")
                self.assertEqual(back, [[i for _, i in expected()][:PAGE]])
                self.assertIn('<a href="/cpus">', server.get("/")[2])
            finally:
                server.stop()


def csv_rows(body):
    """The export's rows, parsed as a spreadsheet would (CRLF lines, quoted fields)."""
    assert body.startswith(b"\xef\xbb\xbf"), body[:10]
    return list(csv.reader(io.StringIO(body[3:].decode("utf-8"), newline="")))


def guarded(text):
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def status_and_body(port, path):
    conn = socket.create_connection(("127.0.0.1", port), timeout=60)
    try:
        conn.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % path).encode())
        data = b""
        while True:
            chunk = conn.recv(1 << 16)
            if not chunk:
                break
            data += chunk
    finally:
        conn.close()
    head, _, body = data.partition(b"\r\n\r\n")
    if b"transfer-encoding: chunked" in head.lower():
        out, rest = b"", body
        while True:
            size, _, rest = rest.partition(b"\r\n")
            n = int(size.split(b";")[0], 16)
            if n == 0:
                break
            out, rest = out + rest[:n], rest[n + 2:]
        body = out
    return int(head.split()[1]), head.decode("latin-1"), body


def memory(pid):
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f)
    return int(fields["VmRSS"].split()[0]) * 1024, int(fields["VmHWM"].split()[0]) * 1024


class CsvExport(unittest.TestCase):
    HOSTILE = [("=1+1", "=HYPERLINK(\"http://x\")", "line one\nline two, with \"quotes\""),
               ("+plus", "@SUM(A1)", "\ttab first"),
               ("-minus", "-cpu", "plain"),
               ("@at", "cpu, with comma", "=cmd|' /C calc'!A0"),
               ("名前", "GenuineIntel \"quoted\"", "")]

    def posts(self, n, start=0):
        # Long comments: the export is megabytes, far above what one page of rows holds.
        return [run([1 + (i * 7) % 23, 2, 3, 4, 5], "%.2f" % (10 + i % 43), cpu="AMD Ryzen %d" % (i % 9),
                    name="n%d" % i, comment="計測" * 480 + str(i)) for i in range(start, start + n)]

    def test_every_row_in_order_quoted_and_guarded_and_two_at_once(self):
        with Folder() as folder:
            server = Server(fresh_database(folder), *EXTRA)
            try:
                hostile = [run([9, 9, 9, 9, 9 + k], "99", cpu=cpu, name=name, comment=comment)
                           for k, (name, cpu, comment) in enumerate(self.HOSTILE)]
                runs = hostile + self.posts(2000)
                ids = post_all(server, runs)
                stored = {i: server.api("/api/runs/%d" % i)[1] for i in ids[:len(hostile)]}

                # Every row, in the view's order; outside texts quoted and guarded.
                status, head, body = status_and_body(server.port, "/ranking.csv")
                self.assertEqual(status, 200)
                self.assertIn('content-disposition: attachment; filename="kavro5-ranking.csv"', head.lower())
                self.assertIn("content-type: text/csv; charset=utf-8", head.lower())
                rows = csv_rows(body)
                self.assertEqual(rows[0][:4], ["No.", rows[0][1], "名前", "合計 (秒)"])
                self.assertEqual(len(rows), len(runs) + 1)
                totals = dict(zip(ids, (float(r["readouts"]["TIMEALL"]) for r in runs)))
                self.assertEqual([int(r[0]) for r in rows[1:]], sorted(ids, key=lambda i: (totals[i], i)))
                by_id = {int(r[0]): r for r in rows[1:]}
                for i, post in stored.items():
                    with self.subTest(post=i):
                        row = by_id[i]
                        self.assertEqual((row[2], row[10], row[12], row[13]),
                                         (guarded(post["name"]), guarded(post["cpu"]), guarded(post["os"]),
                                          guarded(post["comment"])))
                        self.assertEqual([float(v) for v in row[3:10]],
                                         [post[k] for k in ("total", "pass1", "pass2", "pass3", "pass4", "pass5",
                                                            "fps")])
                self.assertTrue(body.endswith(b"\r\n"))

                # A filter and a sort, as on the page.
                _, _, body = status_and_body(server.port, "/ranking.csv?q=ryzen%203&sort=fps")
                wanted = [(i, r) for i, r in zip(ids, runs) if r["sysinfo"][0].endswith("Ryzen 3")]
                self.assertEqual([int(r[0]) for r in csv_rows(body)[1:]],
                                 order([i for i, _ in wanted], [r for _, r in wanted], "fps"))

                # Two exports at once; a third waits its turn.
                held = []
                for _ in range(2):
                    s = socket.create_connection(("127.0.0.1", server.port), timeout=60)
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    s.sendall(b"GET /ranking.csv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    self.assertTrue(s.recv(64).startswith(b"HTTP/1.1 200"))  # started, then left unread
                    held.append(s)
                status, headers, page = server.get("/ranking.csv")
                self.assertEqual(status, 503)
                self.assertTrue(headers["retry-after"].isdigit())
                self.assertIn("CSV", page)
                for s in held:
                    s.close()
                deadline = time.monotonic() + 120
                while server.get("/ranking.csv?q=ryzen%203")[0] != 200:
                    self.assertLess(time.monotonic(), deadline, "the held exports were never let go")
                    time.sleep(0.2)
            finally:
                server.stop()

    def test_the_server_memory_stays_flat_as_the_export_grows(self):
        def peak_during_export(db):
            # One answering thread and one heap, and an export before the measured
            # one: the memory an export takes is then the same memory each time.
            os.environ["MALLOC_ARENA_MAX"] = "1"
            try:
                server = Server(db, *EXTRA, "--threads", "1")
            finally:
                del os.environ["MALLOC_ARENA_MAX"]
            try:
                status_and_body(server.port, "/ranking.csv")
                with open("/proc/%d/clear_refs" % server.pid, "w") as f:
                    f.write("5")  # the peak starts again from now
                status, _, body = status_and_body(server.port, "/ranking.csv")
                self.assertEqual(status, 200)
                return memory(server.pid)[1], len(body), len(csv_rows(body)) - 1
            finally:
                server.stop()

        def add(db, runs):
            server = Server(db, *EXTRA)
            try:
                post_all(server, runs)
            finally:
                server.stop()

        with open(BOARD, "rb") as f:
            if b"libasan.so" in f.read():  # before the thousands of posts, not after them
                self.skipTest("a sanitizer build keeps freed memory aside: its peak says nothing here")
        with Folder() as folder:
            db = fresh_database(folder)
            small_posts, big_posts = 2000, 8000
            add(db, self.posts(small_posts))
            small = peak_during_export(db)
            add(db, self.posts(big_posts - small_posts, start=small_posts))
            big = peak_during_export(db)
            self.assertEqual((small[2], big[2]), (small_posts, big_posts))
            self.assertLess(big[0] - small[0], (big[1] - small[1]) / 2,
                            "peak memory %d then %d bytes for exports of %d and %d bytes"
                            % (small[0], big[0], small[1], big[1]))


class Processors(unittest.TestCase):
    """Posts grouped by their processor: the names the program sends, spelt several
    ways, and pasted runs without one, which group by their CPU text less the clock."""

    INTEL = [(8, 9, 10, 11, 12), (9, 9, 10, 11, 12), (7, 9, 10, 11, 12), (8, 8, 10, 11, 12),
             (10, 9, 10, 11, 12), (8, 9, 11, 11, 12)]
    AMD = [(5, 6, 7, 8, 9), (4, 6, 7, 8, 9), (6, 6, 7, 8, 9)]

    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.server = Server(fresh_database(cls.folder), *EXTRA)
        spellings = ["Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
                     "Intel(R)  Core(TM) i7-8700  CPU @ 3.20GHz"]
        cls.answers = {}
        for i, passes in enumerate(cls.INTEL):
            r = run(list(passes), "30.5", cpu="GenuineIntel(9/0/6:3.1999GHz)", name="intel%d" % i)
            r["processor"] = spellings[i % 3]
            cls.answers["intel%d" % i] = cls.post(r)
        # A run far slower than the others of its processor.
        slow = run([40, 40, 40, 20, 20], "3.5", cpu="GenuineIntel(9/0/6:0.7999GHz)", name="slow")
        slow["processor"] = spellings[0]
        cls.answers["slow"] = cls.post(slow)
        for i, passes in enumerate(cls.AMD):
            r = run(list(passes), "50.5", cpu="AuthenticAMD(A/2/0:3.7999GHz)", name="amd%d" % i)
            r["processor"] = "AMD Ryzen 7 5800X 8-Core Processor             "
            cls.answers["amd%d" % i] = cls.post(r)
        for i, cpu in enumerate(["GenuineIntel(A/0/6:2.5999GHz)", "GenuineIntel(A/0/6:2.6001GHz)"]):
            cls.answers["old%d" % i] = cls.post(run([20, 20, 20, 20, 20 + i], "20.0", cpu=cpu, name="old%d" % i))

    @classmethod
    def post(cls, r):
        status, _, body = cls.server.post_json(r)
        assert status == 201, body
        return json.loads(body)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder_cm.__exit__(None, None, None)

    def rows(self, path):
        status, _, page = self.server.get(path)
        self.assertEqual(status, 200, path)
        return [(html.unescape(name), int(posts), [float(v) for v in figures.split("|")])
                for name, posts, figures in
                [(n, p, "|".join(re.findall(r'<td class="n">([^<]*)</td>', rest)))
                 for n, p, rest in re.findall(r'<tr><td><a href="/processor\?name=[^"]*">([^<]*)</a></td>'
                                              r'<td class="n">(\d+)</td>(.*?)</tr>', page)]]

    def test_the_answer_names_the_processor_and_where_the_run_stands(self):
        first = self.answers["intel0"]
        self.assertEqual(first["processor"], "Intel Core i7-8700")
        self.assertEqual((first["place"], first["posts"], first["processor_place"], first["processor_posts"]),
                         (1, 1, 1, 1))
        self.assertEqual(first["standing"], "全 1 件中 1 位、上位 100 %。この CPU の投稿 1 件中 1 位、上位 100 %。")
        amd = self.answers["amd1"]
        self.assertEqual(amd["processor"], "AMD Ryzen 7 5800X")
        # Totals 35, 34: the second AMD run is the fastest of all ten so far.
        self.assertEqual((amd["place"], amd["posts"], amd["processor_place"], amd["processor_posts"]), (1, 9, 1, 2))
        self.assertEqual(self.answers["old1"]["processor"], "GenuineIntel(A/0/6)")
        _, one = self.server.api(first["url"].replace("/posts/", "/api/runs/"))
        self.assertEqual(one["processor"], "Intel Core i7-8700")

    def test_one_row_per_processor_with_its_medians(self):
        def medians(runs):
            columns = list(zip(*[(sum(p),) + tuple(p) for p in runs]))
            return [sorted(c)[(len(c) - 1) // 2] for c in columns]
        intel = self.INTEL + [(40, 40, 40, 20, 20)]
        expected = [("Intel Core i7-8700", 7, medians(intel) + [30.5]),
                    ("AMD Ryzen 7 5800X", 3, medians(self.AMD) + [50.5]),
                    ("GenuineIntel(A/0/6)", 2, [100, 20, 20, 20, 20, 20, 20.0])]
        self.assertEqual(self.rows("/processors"), expected)
        self.assertEqual([r[0] for r in self.rows("/processors?sort=total")],
                         ["AMD Ryzen 7 5800X", "Intel Core i7-8700", "GenuineIntel(A/0/6)"])
        self.assertEqual([r[0] for r in self.rows("/processors?sort=fps")],
                         ["AMD Ryzen 7 5800X", "Intel Core i7-8700", "GenuineIntel(A/0/6)"])
        self.assertEqual([r[0] for r in self.rows("/processors?q=RYZEN")], ["AMD Ryzen 7 5800X"])
        self.assertEqual(self.rows("/processors?q=%25"), [])
        self.assertEqual(self.server.get("/processors?sort=total;DROP")[0], 400)

    def test_a_processors_page_and_a_posts_standing_among_its_peers(self):
        # A post page, the first page read after the posts, compares with its
        # processor's median: no processors page has to be opened first.
        status, _, page = self.server.get(self.answers["slow"]["url"])
        self.assertEqual(status, 200)
        standing = html.unescape(re.search(r'<p class="standing">(.*?)</p>', page).group(1))
        self.assertIn("全 12 件中 12 位、上位 100 %。この CPU の投稿 7 件中 7 位、上位 100 %。", standing)
        self.assertIn("大きく外れています", standing)
        _, _, page = self.server.get(self.answers["intel2"]["url"])
        standing = html.unescape(re.search(r'<p class="standing">(.*?)</p>', page).group(1))
        self.assertIn("この CPU の投稿 7 件中 1 位、上位 15 %。", standing)
        self.assertNotIn("外れて", standing)

        status, _, page = self.server.get("/processor?name=" + urllib.parse.quote("Intel Core i7-8700"))
        self.assertEqual(status, 200)
        names = re.findall(r'<td><a href="/posts/\d+">([^<]*)</a></td>', page)
        self.assertEqual(names[0], "intel2")
        self.assertEqual(names[-1], "slow")
        self.assertEqual(len(names), 7)
        self.assertIn('class="histogram"', page)
        self.assertIn('class="bars medians"', page)
        self.assertEqual(self.server.get("/processor?name=nothing")[0], 404)
        self.assertEqual(self.server.get("/processor")[0], 404)

    def test_the_csv_ends_with_the_processor(self):
        _, _, text = self.server.get("/ranking.csv")
        rows = list(csv.reader(io.StringIO(text)))
        self.assertEqual(rows[0][-1], "CPU 名")
        self.assertEqual({r[-1] for r in rows[1:]}, {"Intel Core i7-8700", "AMD Ryzen 7 5800X", "GenuineIntel(A/0/6)"})


class ProcessorFilter(unittest.TestCase):
    """The ranking narrowed to one processor: its posts alone, by total, each with
    its place among all posts, across pages and in the API and CSV."""

    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.server = Server(fresh_database(cls.folder), *EXTRA)
        # Two processors interleaved, more than a page of each, with tied totals.
        cls.runs = []
        for i in range(2 * PAGE + 20):
            r = varied(i)
            r["processor"] = "Intel(R) Core(TM) i5-6500 CPU @ 3.20GHz" if i % 2 else "AMD Ryzen 5 3600 6-Core Processor"
            cls.runs.append(r)
        cls.ids = post_all(cls.server, cls.runs)
        totals = [sum(float(r["readouts"]["TIME%d" % k]) for k in range(1, 6)) for r in cls.runs]
        cls.place = {i: 1 + sum(t < total for t in totals) for i, total in zip(cls.ids, totals)}
        cls.intel = [i for i, _ in sorted(((i, t) for n, (i, t) in enumerate(zip(cls.ids, totals)) if n % 2),
                                          key=lambda p: (p[1], p[0]))]

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder_cm.__exit__(None, None, None)

    def test_pages_by_number_keep_the_filter(self):
        rows, path = [], "/?processor=" + urllib.parse.quote("Intel Core i5-6500")
        while path:
            status, _, page = self.server.get(path)
            self.assertEqual(status, 200, path)
            self.assertIn("CPU「Intel Core i5-6500」の投稿だけ", page)
            rows += ranking_rows(page)
            path = link(page, "next")
            self.assertTrue(path is None or "processor=Intel%20Core%20i5-6500&page=" in path, path)
        self.assertEqual([i for _, i in rows], self.intel)
        self.assertEqual([p for p, _ in rows], [self.place[i] for i in self.intel])

    def test_the_api_and_csv_keep_the_filter(self):
        path, ids = "/api/runs?processor=Intel%20Core%20i5-6500&sort=fps", []
        while path:
            status, body = self.server.api(path)
            self.assertEqual(status, 200)
            self.assertEqual(body["matching"], len(self.intel))
            self.assertEqual({r["processor"] for r in body["runs"]}, {"Intel Core i5-6500"})
            self.assertEqual([r["place"] for r in body["runs"]], [self.place[r["id"]] for r in body["runs"]])
            ids += [r["id"] for r in body["runs"]]
            path = body.get("next")
        self.assertEqual(ids, self.intel)  # by total: a processor's posts are not sorted otherwise
        _, _, text = self.server.get("/ranking.csv?processor=AMD%20Ryzen%205%203600")
        rows = list(csv.reader(io.StringIO(text)))[1:]
        self.assertEqual(len(rows), len(self.runs) - len(self.intel))
        self.assertEqual({r[-1] for r in rows}, {"AMD Ryzen 5 3600"})

    def test_an_unknown_processor_is_an_empty_page(self):
        for name in ["nothing", "' OR 1=1 --", "Intel Core i5-6500%", "x" * 600]:
            quoted = urllib.parse.quote(name)
            status, _, page = self.server.get("/?processor=" + quoted)
            self.assertEqual(status, 200, name)
            self.assertEqual(ranking_rows(page), [], name)
            self.assertIn("条件に合う投稿がありません。", page)
            status, body = self.server.api("/api/runs?processor=" + quoted)
            self.assertEqual((status, body["matching"], body["runs"]), (200, 0, []), name)

    def test_the_processor_page_links_to_its_ranking(self):
        _, _, page = self.server.get("/processor?name=" + urllib.parse.quote("AMD Ryzen 5 3600"))
        target = re.search(r'<a href="(/\?processor=[^"]*)"', page).group(1)
        _, _, ranking = self.server.get(html.unescape(target))
        self.assertEqual(len(ranking_rows(ranking)), PAGE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
