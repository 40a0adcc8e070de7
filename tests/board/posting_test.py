"""What a post may carry, against a real kavro5-board on an ephemeral 127.0.0.1
port (SQLite, or PostgreSQL beside pg_cluster.sh): a delete key never shown by
any route, figures no run could give, over-long or control texts, delete keys
that are short, guessed or typed full-width, the computer's name and folder
hidden on request, a comment's line breaks, and the keeper's `delete N`."""
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import BOARD, FIXTURES, Folder, Server, fresh_database, report_blocks  # noqa: E402
from server_test import BoardCase, run_json, sql  # noqa: E402

BLOCKS = report_blocks()  # totals 60, 75, 48
KAVRO5 = os.environ.get("KAVRO5_BIN", "")


def readouts(**changes):
    """The read-outs of run_json() with some figures changed."""
    return dict(run_json()["readouts"], **changes)


def new_id(answer_text):
    return json.loads(answer_text)["id"]


class DeleteKeyIsNeverShown(BoardCase):
    def test_a_key_posted_by_every_route_is_on_no_page_answer_log_or_report(self):
        key = "hunter2-secret"
        ids = [self.post_id(BLOCKS[0], key=key)]
        for body in [dict(run_json(), delete_key=key), {"report": BLOCKS[1], "delete_key": key}]:
            status, _, text = self.server.post_json(body)
            self.assertEqual(status, 201, text)
            ids.append(new_id(text))
        if KAVRO5:
            with Folder() as folder:
                with open(os.path.join(FIXTURES, "history", "three_runs.txt"), "rb") as f, \
                        open(os.path.join(folder, "KAVRO5.TXT"), "wb") as out:
                    out.write(f.read())
                done = subprocess.run([KAVRO5, "-C", folder, "--post", "http://127.0.0.1:%d/" % self.server.port,
                                       "--delete-key"], env=dict(os.environ, KAVRO5_DELETE_KEY=key),
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn(key, done.stdout + done.stderr)
                ids.append(int(done.stdout.splitlines()[0].rsplit("/", 1)[1]))

        paths = ["/", "/?page=1", "/posts/new", "/api/runs", "/api/runs?q=intel"]
        for pid in ids:
            paths += ["/posts/%d" % pid, "/api/runs/%d" % pid, "/posts/%d?compare=%d" % (pid, ids[0])]
        for path in paths:
            with self.subTest(path=path):
                status, headers, body = self.server.get(path)
                self.assertEqual(status, 200)
                self.assertNotIn(key, body)
                self.assertNotIn(key, json.dumps(headers))
        # A refused delete shows the post again: still without the key.
        status, _, body = self.server.post_form("/posts/%d/delete" % ids[0], {"delete_key": key + "x"})
        self.assertEqual(status, 403)
        self.assertNotIn(key, body)
        for (report,) in sql(self.db, ["SELECT report FROM post_reports"]):
            self.assertNotIn(key, report)
            self.assertNotIn("delete_key", report)
        # Nor its log: the board's own output, read once it has stopped.
        self.server.stop()
        self.assertNotIn(key.encode(), self.server.log())
        type(self).server = Server(self.db, *self.extra)


class Figures(BoardCase):
    def test_figures_no_run_could_give_are_refused(self):
        refused = [
            ("total not the sum", readouts(TIMEALL="59.99")),
            ("a tiny total", readouts(TIMEALL="1e-300")),
            ("tiny passes and total", readouts(TIME1="1e-300", TIME2="0", TIME3="0", TIME4="0", TIME5="0",
                                               TIMEALL="1e-300")),
            ("a negative pass", readouts(TIME1="-11.52", TIMEALL="36.96")),
            ("a pass over a day", readouts(TIME5="86401", TIMEALL="86441.83")),
            ("a zero total", readouts(TIME1="0", TIME2="0", TIME3="0", TIME4="0", TIME5="0", TIMEALL="0")),
            ("FPS not a number", readouts(FPS="nan")),
            ("FPS infinite", readouts(FPS="inf")),
            ("FPS huge beyond double", readouts(FPS="1e999")),
            ("FPS negative", readouts(FPS="-1")),
            ("total infinite", readouts(TIMEALL="inf")),
            ("zero passes and a hundredth", readouts(TIME1="0", TIME2="0", TIME3="0", TIME4="0", TIME5="0.01",
                                                     TIMEALL="0.01")),
            ("passes that print as zero", readouts(TIME1="0.009", TIME2="0.009", TIME3="0.009", TIME4="0.009",
                                                   TIME5="0.01", TIMEALL="0.01")),
            ("FPS 1e300", readouts(FPS="1e300")),
            ("FPS the largest double", readouts(FPS="1.7976931348623157e308")),
            ("FPS the smallest double", readouts(FPS="5e-324")),
            ("FPS beyond 65,535 pictures in 0.01 s", readouts(FPS="6553500.01")),
            ("a total with more decimals", readouts(TIMEALL="60.0000001")),
            ("a total just below the printed sum", readouts(TIME5="112.32", TIMEALL="153.14999986")),
            ("a pass with more decimals", readouts(TIME1="11.515", TIMEALL="59.995")),
            ("a signed pass", readouts(TIME1="+11.52")),
            ("a pass with an exponent", readouts(TIME1="1152e-2")),
        ]
        for what, figures in refused:
            with self.subTest(what):
                status, _, text = self.server.post_json(run_json(readouts=figures))
                self.assertEqual(status, 422, text)
        text_refused = [("59.99", "      59.99 Sec."), ("1E-300", "      1E-300 Sec.")]
        for what, line in text_refused:
            with self.subTest(text_total=what):
                status, _, _ = self.post(BLOCKS[0].replace("      60 Sec.", line))
                self.assertEqual(status, 422)
        accepted = [
            ("the report's own rounding", readouts()),  # 11.52 + 13.07 + 6.83 + 9.41 + 19.17
            ("cut to two decimals", readouts(TIME1="0.01", TIME2="0.02", TIME3="0.03", TIME4="0.04",
                                             TIME5="0.05", TIMEALL="0.15")),
            ("a pass of a whole day", readouts(TIME5="86400", TIMEALL="86440.83")),
            ("too few pictures: FPS 0.00", readouts(FPS="0.00")),
            ("the fastest FPS a run can print", readouts(FPS="6553500.00")),
            ("figures with fewer decimals", readouts(TIME1="11.5", TIME2="13", TIMEALL="59.91")),
        ]
        for what, figures in accepted:
            with self.subTest(what):
                status, _, text = self.server.post_json(run_json(readouts=figures))
                self.assertEqual(status, 201, text)

    def test_equal_printed_totals_rank_as_ties(self):
        # Two runs printing 60.00 and one printing 59.99: the first two tie.
        ids = [new_id(self.server.post_json(run_json(readouts=figures))[2])
               for figures in (readouts(), readouts(TIME1="11.5", TIME2="13.09"), readouts(TIME1="11.51",
                                                                                          TIMEALL="59.99"))]
        places = {pid: self.server.api("/api/runs/%d" % pid)[1]["place"] for pid in ids}
        totals = {pid: self.server.api("/api/runs/%d" % pid)[1]["total"] for pid in ids}
        self.assertEqual(totals[ids[0]], totals[ids[1]])
        self.assertEqual(places[ids[0]], places[ids[1]], places)
        self.assertLess(places[ids[2]], places[ids[0]])

    def test_a_stored_post_that_would_now_be_refused_stays(self):
        status, _, text = self.server.post_json(run_json())
        pid = new_id(text)
        sql(self.db, ["UPDATE posts SET total = 1e-300 WHERE id = %d" % pid])
        status, one = self.server.api("/api/runs/%d" % pid)
        self.assertEqual(status, 200)
        self.assertEqual(one["place"], 1)
        _, listing = self.server.api("/api/runs")
        self.assertEqual(listing["runs"][0]["id"], pid)


class Texts(BoardCase):
    def test_each_text_of_a_run_has_its_limit_and_no_control_characters(self):
        def with_line(cpu="GenuineIntel(6/5/2:2.6000GHz)", os_name="Debian GNU/Linux 12", clock="2.6000G",
                      stamp="2026/12/15 9:00:00", extra=()):
            return run_json(sysinfo=["# CPU          : " + cpu, "#  " + os_name, *extra],
                            clock={"text": clock, "mhz": 2600.0}, run_stamp=stamp)
        cases = [
            ("CPU at its limit", with_line(cpu="C" * 200), 201),
            ("CPU over it", with_line(cpu="C" * 201), 422),
            ("a CPU line of quotes", with_line(cpu='"' * 60000), 422),
            ("CPU with an escape", with_line(cpu="Intel\x1b[2J"), 422),
            ("OS at its limit", with_line(os_name="O" * 200), 201),
            ("OS over it", with_line(os_name="O" * 201), 422),
            ("OS with a C1 control", with_line(os_name="Debian\u0085"), 422),
            ("clock at its limit", with_line(clock="9" * 32), 201),
            ("clock over it", with_line(clock="9" * 33), 422),
            ("time stamp over its limit", with_line(stamp="2" * 65), 422),
            ("time stamp with a line end", with_line(stamp="2026/12/15\n9:00"), 422),
            ("another line with a NUL", with_line(extra=["Display---: a\x00b"]), 422),
            ("a report over 64 KiB", with_line(extra=["Display---: " + "x" * 1000] * 70), 422),
            ("CPU reversed by U+202E", with_line(cpu="\u202eGenuineIntel"), 422),
            ("CPU with a zero-width space", with_line(cpu="Genuine\u200bIntel(6/5/2:2.6000GHz)"), 422),
            ("OS with an isolate", with_line(os_name="Debian \u2067GNU\u2069"), 422),
            ("OS with a line separator", with_line(os_name="Debian\u2028GNU/Linux"), 422),
            ("CPU with 39 stacked marks", with_line(cpu="Intel" + "\u0301" * 39), 422),
            ("CPU with a kana's sound mark", with_line(cpu="インテル\u3099"), 201),
            ("OS with two Vietnamese marks", with_line(os_name="Tie\u0302\u0301ng Vie\u0323\u0302t"), 201),
        ]
        for what, body, status in cases:
            with self.subTest(what):
                got, _, text = self.server.post_json(body)
                self.assertEqual(got, status, text)
        big_block = BLOCKS[0].replace("Display---:", "Display---: " + "x" * 70000 + "\r\nDisplay---:")
        self.assertEqual(self.post(big_block)[0], 422)
        self.assertEqual(self.post(BLOCKS[0].replace("/home/user/bench", "/home/\x1b]0;x\x07"))[0], 422)

    def test_names_and_comments_refuse_hidden_characters_with_a_clear_message(self):
        cases = [("name", "\u202eevil", "書字方向"), ("name", "a\u200bb", "幅のない"),
                 ("name", "一行\u2028二行", "行区切り"), ("name", "Z" + "\u0336" * 39, "結合文字"),
                 ("comment", "ok\u2029new", "段落区切り"), ("comment", "x\ufeffy", "幅のない"),
                 ("comment", "\u2066isolate\u2069", "書字方向")]
        for field, text, said in cases:
            with self.subTest(field=field, text=text):
                status, _, answer = self.server.post_json(dict(run_json(), **{field: text}))
                self.assertEqual(status, 422, answer)
                self.assertIn(said, json.loads(answer)["error"])
                status, _, page = self.server.post_form("/posts", {"report": BLOCKS[0], field: text})
                self.assertEqual(status, 422)
                self.assertIn(said, page)
        for name in ("が\u3099ぎ", "Nguyễn", "Zoë"):  # a mark or two per letter is writing, not an attack
            with self.subTest(name=name):
                self.assertEqual(self.server.post_json(dict(run_json(), name=name))[0], 201)

    def test_the_api_caps_its_filter_as_the_ranking_page_does(self):
        self.post_id(BLOCKS[0])
        _, listing = self.server.api("/api/runs")
        _, capped = self.server.api("/api/runs?q=" + "x" * 401)
        self.assertEqual(capped["matching"], listing["matching"])
        _, _, page = self.server.get("/?q=" + "x" * 401)
        self.assertNotIn("x" * 401, page)


class DeleteKeys(BoardCase):
    def test_a_key_needs_eight_characters(self):
        for key, status in [("1234567", 422), ("１２３４５６７", 422), ("12345678", 303)]:
            with self.subTest(key=key):
                self.assertEqual(self.post(BLOCKS[0], key=key)[0], status)
        status, _, text = self.server.post_json(dict(run_json(), delete_key="short"))
        self.assertEqual(status, 422)
        self.assertIn("削除キーは", json.loads(text)["error"])

    def test_a_key_typed_full_width_or_decomposed_matches(self):
        cases = [("ｐａｓｓｗｏｒｄ１２", "password12"), ("password12", "ｐａｓｓｗｏｒｄ１２"),
                 ("かきくけこ-ガギ", "かきくけこ-ガギ"),
                 ("ｶｷｸｹｺｻｼｽ", "カキクケコサシス")]
        for posted, typed in cases:
            with self.subTest(posted=posted, typed=typed):
                pid = self.post_id(BLOCKS[0], key=posted)
                status, _, _ = self.server.post_form("/posts/%d/delete" % pid, {"delete_key": typed})
                self.assertEqual(status, 200)

    def test_a_key_hashed_before_normalising_still_deletes(self):
        key = "ｏｌｄ-key-1"  # full-width, hashed as typed by the earlier board
        pid = self.post_id(BLOCKS[0])
        salt = bytes(range(16))
        digest = hashlib.pbkdf2_hmac("sha256", key.encode(), salt, 1000, 32)
        sql(self.db, ["UPDATE post_reports SET key_hash = 'pbkdf2-sha256$1000$%s$%s' WHERE id = %d"
                      % (salt.hex(), digest.hex(), pid)])
        status, _, _ = self.server.post_form("/posts/%d/delete" % pid, {"delete_key": "old-key-1"})
        self.assertEqual(status, 403)
        status, _, _ = self.server.post_form("/posts/%d/delete" % pid, {"delete_key": key})
        self.assertEqual(status, 200)

    def test_a_strangers_wrong_keys_do_not_keep_the_owner_out(self):
        # Behind a trusted proxy, so that stranger and owner are two clients.
        key = "the-right-key"
        stranger = {"X-Forwarded-For": "203.0.113.7"}
        with Folder() as folder:
            db = fresh_database(folder)
            server = Server(db, *self.extra, "--trust-proxy")
            try:
                def delete(pid, typed, who):
                    return server.post_form("/posts/%d/delete" % pid, {"delete_key": typed}, who)

                def post_id(block):
                    pid = new_id(server.post_json({"report": block, "delete_key": key})[2])
                    # The same key at a thousandth of the cost: what is under test is
                    # the counting of tries, and this suite makes some sixty of them.
                    salt = os.urandom(16)
                    digest = hashlib.pbkdf2_hmac("sha256", key.encode(), salt, 100, 32)
                    sql(db, ["UPDATE post_reports SET key_hash = 'pbkdf2-sha256-nfkc$100$%s$%s' WHERE id = %d"
                             % (salt.hex(), digest.hex(), pid)])
                    return pid

                pid = post_id(BLOCKS[0])
                for i in range(5):
                    self.assertEqual(delete(pid, "guess-%04d" % i, stranger)[0], 403)
                status, headers, page = delete(pid, "guess-again", stranger)
                self.assertEqual(status, 429)
                self.assertNotIn("retry-after", headers)  # when to guess next is not told
                self.assertIn("長くて 1 時間", page)
                # The owner, from elsewhere, is not kept out by the stranger's tries.
                self.assertEqual(delete(pid, key, {"X-Forwarded-For": "198.51.100.1"})[0], 200)

                # A window is not lengthened by tries inside it, and ends.
                pid = post_id(BLOCKS[1])
                for i in range(5):
                    delete(pid, "guess-%04d" % i, stranger)
                ends = sql(db, ["SELECT window_end FROM delete_windows WHERE post_id = %d ORDER BY client" % pid])
                for _ in range(3):
                    self.assertEqual(delete(pid, "guess-more", stranger)[0], 429)
                self.assertEqual(
                    sql(db, ["SELECT window_end FROM delete_windows WHERE post_id = %d ORDER BY client" % pid]), ends)
                sql(db, ["UPDATE delete_windows SET window_end = 0 WHERE post_id = %d" % pid])  # an hour later
                self.assertEqual(delete(pid, key, stranger)[0], 200)

                # Guessers on many addresses share the post's window: 50 tries an hour.
                pid = post_id(BLOCKS[2])
                statuses = [delete(pid, "guess-%04d" % i, {"X-Forwarded-For": "192.0.2.%d" % (i // 5)})[0]
                            for i in range(51)]
                self.assertEqual(statuses, [403] * 50 + [429])
            finally:
                server.stop()

    def test_key_hashes_have_a_budget_for_the_whole_board(self):
        with Folder() as folder:
            server = Server(fresh_database(folder), *self.extra, "--trust-proxy", "--key-hashes-per-minute", "3")
            try:
                keyed = [server.post_json(dict(run_json(), delete_key="the-right-key"),
                                          {"X-Forwarded-For": "192.0.2.%d" % i}) for i in range(4)]
                self.assertEqual([k[0] for k in keyed], [201, 201, 201, 503])
                self.assertIn("混み合って", json.loads(keyed[3][2])["error"])
                self.assertEqual(server.post_json(run_json())[0], 201)  # a post without a key makes no hash
                pid = new_id(keyed[0][2])
                status, _, page = server.post_form("/posts/%d/delete" % pid, {"delete_key": "the-right-key"})
                self.assertEqual(status, 503)
                self.assertIn("混み合って", page)
                token = json.loads(keyed[0][2])["delete_token"]  # the token needs no hash of that kind
                self.assertEqual(server.post_form("/posts/%d/delete" % pid, {"delete_key": token})[0], 200)
            finally:
                server.stop()

    def test_the_token_given_once_at_posting_deletes_at_once(self):
        status, headers, text = self.server.post_json(dict(run_json(), delete_key="the-right-key"))
        self.assertEqual(status, 201)
        answer = json.loads(text)
        token = answer["delete_token"]
        self.assertRegex(token, r"^k5del-[A-Za-z0-9_-]{43}$")
        self.assertIn("no-store", headers.get("cache-control", ""))
        pid = answer["id"]
        other = json.loads(self.server.post_json(run_json())[2])
        self.assertNotEqual(other["delete_token"], token)
        # Only its hash is kept.
        stored = [row[0] for row in sql(self.db, ["SELECT token_hash FROM delete_tokens"])]
        self.assertIn(hashlib.sha256(token.encode()).hexdigest(), stored)
        for (report,) in sql(self.db, ["SELECT report FROM post_reports"]):
            self.assertNotIn(token, report)
        self.assertNotIn(token, self.server.get("/posts/%d" % pid)[2])
        # Another post's token is just a wrong key; then the tries run out...
        for _ in range(6):
            status, _, _ = self.server.post_form("/posts/%d/delete" % pid, {"delete_key": other["delete_token"]})
        self.assertEqual(status, 429)
        # ...and the token still deletes, without waiting. A post without a key too.
        self.assertEqual(self.server.post_form("/posts/%d/delete" % pid, {"delete_key": " " + token + " "})[0], 200)
        self.assertEqual(self.server.get("/posts/%d" % pid)[0], 404)
        self.assertEqual(self.server.post_form("/posts/%d/delete" % other["id"],
                                               {"delete_key": other["delete_token"]})[0], 200)


class Privacy(BoardCase):
    HIDDEN = ["# Computer Name: (hidden)", "# Current Dir  : (hidden)"]

    def test_the_form_offers_hiding_checked_and_says_so(self):
        _, _, page = self.server.get("/posts/new")
        box = re.search(r'<input type="checkbox" name="hide_private" value="1"[^>]*>', page)
        self.assertIsNotNone(box)
        self.assertIn("checked", box.group(0))
        self.assertIn("# Computer Name", page)
        self.assertIn("# Current Dir", page)

    def test_the_two_values_are_hidden_and_the_rest_kept_byte_for_byte(self):
        original = BLOCKS[0].replace("\r\n", "\n")
        hidden = original.replace("# Computer Name: ベンチ機", self.HIDDEN[0]).replace(
            "# Current Dir  : /home/user/bench", self.HIDDEN[1])
        self.assertNotEqual(hidden, original)
        cases = [
            ("form, box ticked", lambda: self.post_form_id({"report": BLOCKS[0], "hide_private": "1"}), hidden),
            ("form, box not ticked", lambda: self.post_form_id({"report": BLOCKS[0]}), original),
            ("api, by default", lambda: self.api_id({"report": BLOCKS[0]}), hidden),
            ("api, asked to show", lambda: self.api_id({"report": BLOCKS[0], "hide_private": False}), original),
        ]
        for what, post, report in cases:
            with self.subTest(what):
                _, one = self.server.api("/api/runs/%d" % post())
                self.assertEqual(one["report"], report)

        _, one = self.server.api("/api/runs/%d" % self.api_id(run_json()))
        stored = json.loads(one["report"])
        self.assertIn(self.HIDDEN[1], stored["sysinfo"])
        self.assertNotIn("/tmp", one["report"])
        self.assertEqual(stored["readouts"], run_json()["readouts"])
        self.assertEqual(self.server.post_json(dict(run_json(), hide_private="yes"))[0], 422)

    def post_form_id(self, fields):
        status, headers, _ = self.server.post_form("/posts", fields)
        self.assertEqual(status, 303)
        return int(headers["location"].rsplit("/", 1)[1])

    def api_id(self, body):
        status, _, text = self.server.post_json(body)
        self.assertEqual(status, 201, text)
        return new_id(text)


class Comments(BoardCase):
    def test_a_comments_line_breaks_are_kept_and_shown(self):
        pid = self.post_id(BLOCKS[0], comment="一行目\r\n二行目\r三行目\n\n<b>")
        _, one = self.server.api("/api/runs/%d" % pid)
        self.assertEqual(one["comment"], "一行目\n二行目\n三行目\n\n<b>")
        _, _, page = self.server.get("/posts/%d" % pid)
        self.assertIn('<p class="comment">一行目\n二行目\n三行目\n\n&lt;b&gt;</p>', page)
        _, _, css = self.server.get("/board.css")
        rule = re.search(r"p\.comment\{([^}]*)\}", css)
        self.assertIsNotNone(rule, "the comment's line breaks need a rule that keeps them")
        self.assertIn("white-space:pre-wrap", rule.group(1))
        self.assertEqual(self.post(BLOCKS[0], comment="bell\x07")[0], 422)


class KeeperDeletes(BoardCase):
    def test_delete_n_removes_a_post_on_the_same_database(self):
        pid = self.post_id(BLOCKS[0])
        keep = self.post_id(BLOCKS[1])
        cases = [([str(pid)], 0, "deleted"), ([str(pid)], 1, "no post"), (["0"], 2, "number"),
                 (["x"], 2, "number"), ([], 2, "number")]
        for args, status, said in cases:
            with self.subTest(args=args):
                done = subprocess.run([BOARD, "delete", *args, "--db", self.db], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(said, done.stdout + done.stderr)
        self.assertEqual(self.server.get("/posts/%d" % pid)[0], 404)
        self.assertEqual(self.server.get("/posts/%d" % keep)[0], 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
