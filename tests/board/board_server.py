"""Starts kavro5-board on an ephemeral 127.0.0.1 port for the tests, and talks to it."""
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse

BOARD = os.environ.get("KAVRO5_BOARD_BIN", "")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
# "sqlite" or "postgresql": the latter runs beside pg_cluster.sh, whose PG* variables
# say where the throwaway cluster is.
DB_KIND = os.environ.get("KAVRO5_BOARD_DB", "sqlite")

_serial = [0]


def report_blocks():
    """The three run blocks of the history fixture, UTF-8 text as the clipboard holds them."""
    with open(os.path.join(FIXTURES, "history", "three_runs.txt"), "rb") as f:
        text = f.read().decode("cp932")
    blocks, current = [], None
    for line in text.split("\r\n"):
        if line == "[[[ KAVRO5 RESULT ]]]":
            current = []
            blocks.append(current)
        if current is not None:
            current.append(line)
            if line == "-" * 60:
                current = None
    return ["\r\n".join(b) + "\r\n" for b in blocks]


def fresh_database(folder):
    """A new, empty database: a file in `folder`, or a new PostgreSQL database."""
    _serial[0] += 1
    if DB_KIND == "postgresql":
        name = "k5board_%d_%d" % (os.getpid(), _serial[0])
        subprocess.run(["createdb", name], check=True)
        return "postgresql:///" + name
    return os.path.join(folder, "board%d.sqlite" % _serial[0])


def start_chromium(folder, flags):
    """Debian's chromium through chromium-driver, with `flags` and a profile in
    `folder`. A start that fails (on a busy machine the browser can miss the
    driver's time limit) is tried again with a fresh profile, twice at most."""
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    for attempt in range(1, 4):
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in flags + ["--user-data-dir=" + os.path.join(folder, "profile%d" % attempt)]:
            options.add_argument(flag)
        try:
            driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
            driver.set_page_load_timeout(60)
            return driver
        except WebDriverException as e:
            if attempt == 3:
                raise
            print("chromium did not start (try %d): %s" % (attempt, str(e).strip().splitlines()[0]))
            time.sleep(2)


class Server:
    def __init__(self, db, *extra, listen_port=0):
        # Standard error goes to a file: a pipe nobody reads would stall the board once full.
        self.errors = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            [BOARD, "--listen", "127.0.0.1:%d" % listen_port, "--db", db, *extra],
            stdout=subprocess.PIPE, stderr=self.errors, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if not m:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("kavro5-board did not start: %r %r" % (line, self.log()))
        self.port = int(m.group(1))
        self.pid = self.proc.pid

    def log(self):
        """What the board wrote on standard error so far, as bytes."""
        if not self.errors.closed:
            self.errors.seek(0)
            self._log = self.errors.read()
        return self._log

    def _close(self):
        self.log()
        self.errors.close()
        self.proc.stdout.close()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if not self.errors.closed:
            self._close()

    def kill(self):
        self.proc.kill()
        self.proc.wait()
        self._close()

    def request(self, method, path, body=None, headers=None):
        """(status, headers as a dict with lower-case names, body as text)"""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            r = conn.getresponse()
            data = r.read()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, data.decode("utf-8", "replace")
        finally:
            conn.close()

    def get(self, path, headers=None):
        return self.request("GET", path, headers=headers)

    def post_form(self, path, fields, headers=None):
        body = urllib.parse.urlencode(fields).encode()
        h = {"Content-Type": "application/x-www-form-urlencoded"}
        h.update(headers or {})
        return self.request("POST", path, body, h)

    def post_json(self, obj, headers=None):
        body = obj if isinstance(obj, (bytes, str)) else json.dumps(obj)
        h = {"Content-Type": "application/json"}
        h.update(headers or {})
        return self.request("POST", "/api/runs", body, h)

    def api(self, path):
        status, _, body = self.get(path)
        return status, json.loads(body)


class Folder:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="k5board")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


class PostingClients:
    """Posting programs under load: each client posts one body over a kept
    connection until it has `wanted` posts acknowledged (201) or its time is up.
    No answer or a 5xx is not an acknowledgement (the post is sent again, on a
    new connection when the old one broke); any other answer ends that client."""

    def __init__(self):
        self.lock = threading.Lock()
        self.acked = []        # (number, latency seconds, time acknowledged)
        self.unanswered = 0    # no answer, or a 5xx: not acknowledged, sent again
        self.refused = []      # answers other than 201 and 5xx

    def post(self, port, path, body, wanted, seconds, source=None):
        conn, done, stop_at = None, 0, time.monotonic() + seconds
        while done < wanted and time.monotonic() < stop_at:
            try:
                if conn is None:
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30,
                                                      source_address=(source, 0) if source else None)
                start = time.monotonic()
                conn.request("POST", path, body=body, headers={"Content-Type": "application/json"})
                r = conn.getresponse()
                text = r.read()
                now = time.monotonic()
                if r.getheader("Connection", "").lower() == "close":
                    conn.close()
                    conn = None
                if r.status >= 500:
                    with self.lock:
                        self.unanswered += 1
                    continue
                if r.status != 201:
                    with self.lock:
                        self.refused.append((r.status, text[:200]))
                    return
                with self.lock:
                    self.acked.append((json.loads(text)["id"], now - start, now))
                done += 1
            except (OSError, http.client.HTTPException):
                # The server is down: this post may or may not have been kept; only
                # an acknowledged one must be. Try again once it is back.
                with self.lock:
                    self.unanswered += 1
                if conn:
                    conn.close()
                conn = None
                time.sleep(0.05)
        if conn:
            conn.close()


def percentile(values, p):
    """The p-th percentile of `values` (nearest rank); NaN for none."""
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else float("nan")

