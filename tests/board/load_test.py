"""Load on the board: 8 clients x 200 posts to 127.0.0.1, every acknowledged post
present; then the same with the server killed by SIGKILL in the middle and
restarted, every acknowledged post still present; on PostgreSQL, the same with
the database server restarted in the middle: the board answers again without a
restart of its own. Prints posts per second and
the p50/p99 latency of acknowledged posts; bounded in time, no figure asserted."""
import http.client
import json
import os
import platform
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import (DB_KIND, Folder, PostingClients, Server, fresh_database, percentile,  # noqa: E402
                          report_blocks)
from server_test import sql  # noqa: E402

# Restarts the throwaway server this suite runs beside.
PG_CLUSTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pg_cluster.sh")

CLIENTS = 16
POSTS = 200
DEADLINE = 600  # seconds for one phase, whatever the machine


class Load(PostingClients):
    def __init__(self, server):
        super().__init__()
        self.server = server
        self.port = server.port

    def client(self, n, body):
        self.post(self.port, "/api/runs", body, POSTS, DEADLINE)

    def run(self, kill_after=None, restart=None, disrupt=None):
        blocks = report_blocks()
        threads = [threading.Thread(target=self.client, args=(
            i, json.dumps({"report": blocks[i % len(blocks)], "name": "load-%d" % i}))) for i in range(CLIENTS)]
        start = time.monotonic()
        for t in threads:
            t.start()
        if kill_after is not None:
            while len(self.acked) < kill_after and any(t.is_alive() for t in threads):
                time.sleep(0.01)
        if kill_after is not None and disrupt is not None:
            disrupt()
        elif kill_after is not None:
            self.server.kill()
            killed_at = len(self.acked)
            self.server = restart(self.port)
            print("  killed (SIGKILL) after %d acknowledged posts, restarted" % killed_at)
        for t in threads:
            t.join()
        return time.monotonic() - start


class LoadTest:
    def __init__(self):
        self.ok = True

    def check(self, what, good):
        print(("  ok: " if good else "  FAIL: ") + what)
        self.ok &= bool(good)

    def report(self, name, load, seconds):
        latencies = [l for _, l, _ in load.acked]
        print("%s: %d posts acknowledged in %.2f s: %.0f posts/s; latency p50 %.1f ms, p99 %.1f ms; "
              "%d requests unanswered" % (name, len(latencies), seconds, len(latencies) / seconds,
                                         1000 * percentile(latencies, 50), 1000 * percentile(latencies, 99),
                                         load.unanswered))

    def present(self, db, load):
        stored = {int(r[0]) for r in sql(db, ["SELECT id FROM posts"])}
        acked = {i for i, _, _ in load.acked}
        self.check("all %d acknowledged posts are in the database" % len(acked), acked <= stored)
        self.check("no refusals: %s" % load.refused[:3], not load.refused)

    def main(self):
        model = platform.machine()
        try:
            with open("/proc/cpuinfo") as f:
                model = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
        except (OSError, StopIteration):
            pass
        print("machine: %s, %d CPUs, load average %s; database: %s" % (
            model, os.cpu_count(),
            " ".join("%.2f" % x for x in os.getloadavg()), DB_KIND))
        extra = ("--posts-per-minute", "0", "--reads-per-minute", "0", "--max-connections-per-client", "0")
        with Folder() as folder:
            db = fresh_database(folder)
            server = Server(db, *extra)
            load = Load(server)
            seconds = load.run()
            server.stop()
            self.report("steady", load, seconds)
            self.check("every client made its %d posts" % POSTS, len(load.acked) == CLIENTS * POSTS)
            self.present(db, load)

            db = fresh_database(folder)
            server = Server(db, *extra)

            def restart(port):
                for _ in range(100):
                    try:
                        return Server(db, *extra, listen_port=port)
                    except RuntimeError:
                        time.sleep(0.1)  # the port is still being let go
                raise RuntimeError("the board did not come back on port %d" % port)
            load = Load(server)
            seconds = load.run(kill_after=CLIENTS * POSTS // 2, restart=restart)
            load.server.stop()
            self.report("killed mid-way", load, seconds)
            self.check("every client made its %d posts" % POSTS, len(load.acked) == CLIENTS * POSTS)
            self.present(db, load)

            if DB_KIND == "postgresql":
                self.database_restart(folder, extra)
        return 0 if self.ok else 1

    def database_restart(self, folder, extra):
        """The PostgreSQL server restarts under load; the board keeps its process."""
        db = fresh_database(folder)
        server = Server(db, *extra)
        back = []

        def restart_database():
            subprocess.run([PG_CLUSTER, "--restart"],
                           check=True, capture_output=True)
            restarted = time.monotonic()
            # Wait (bounded) for the first page the board answers after it.
            while time.monotonic() - restarted < 60:
                try:
                    if server.get("/")[0] == 200:
                        back.append(time.monotonic() - restarted)
                        return
                except (OSError, http.client.HTTPException):
                    pass
                time.sleep(0.05)

        load = Load(server)
        seconds = load.run(kill_after=CLIENTS * POSTS // 2, disrupt=restart_database)
        server.stop()
        self.report("database restarted mid-way", load, seconds)
        self.check("the board answered a page %s after the database came back" %
                   ("%.2f s" % back[0] if back else "not within 60 s"), back and back[0] < 60)
        self.check("every client made its %d posts" % POSTS, len(load.acked) == CLIENTS * POSTS)
        self.present(db, load)

        # Once the database is back, no request may fail on a connection that broke
        # while its worker was idle: every worker holds one, so the first requests
        # after the restart meet them.
        server = Server(db, *extra)
        try:
            warm = [threading.Thread(target=server.get, args=("/",)) for _ in range(32)]
            for t in warm:
                t.start()
            for t in warm:
                t.join()
            subprocess.run([PG_CLUSTER, "--restart"],
                           check=True, capture_output=True)
            answers = []
            for i in range(16):
                if i % 2:
                    answers.append(server.post_json({"report": report_blocks()[0], "name": "after"})[0])
                else:
                    answers.append(server.get("/")[0])
            self.check("the first requests after a restart are answered, not failed: %s" % answers,
                       all(a in (200, 201) for a in answers))
        finally:
            server.stop()


if __name__ == "__main__":
    sys.exit(LoadTest().main())
