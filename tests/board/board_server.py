"""Starts kavro5-board on an ephemeral 127.0.0.1 port for the tests, and talks to it."""
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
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
