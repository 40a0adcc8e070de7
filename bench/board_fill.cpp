// board_fill DB N: adds N posts to a board database (SQLite file or
// postgresql://) through the board's store, as the board itself would keep them:
// copies of one real report with varied figures and CPU texts.
//
// board_fill postgresql://... N --bulk: a new PostgreSQL database only. Post by
// post, a million take hours there (a round trip per statement, the trigram
// indexes updated with every post), so the posts are written in one statement
// into the oldest schema the board reads, and the board's own migration then
// builds everything else from them (bands, reports, indexes, best per CPU).
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "board/store/store.h"

namespace {

// CPU texts as reports write them, with a brand name after the vendor's tag; a
// search for "ryzen" finds about a third of the posts, "celeron" a few.
const char* const kCpus[] = {
    "AuthenticAMD(19/21/0:3.80GHz) AMD Ryzen 7 5800X 8-Core Processor",
    "AuthenticAMD(19/61/2:4.50GHz) AMD Ryzen 9 7950X 16-Core Processor",
    "AuthenticAMD(17/71/0:3.60GHz) AMD Ryzen 5 3600 6-Core Processor",
    "AuthenticAMD(19/50/0:1.90GHz) AMD Ryzen 7 5700U with Radeon Graphics",
    "GenuineIntel(6/5/2:2.3945GHz)",
    "GenuineIntel(6/9E/A:3.60GHz) Intel(R) Core(TM) i7-9700K CPU",
    "GenuineIntel(6/97/2:3.60GHz) 12th Gen Intel(R) Core(TM) i7-12700K",
    "GenuineIntel(6/B7/1:3.00GHz) 13th Gen Intel(R) Core(TM) i9-13900K",
    "GenuineIntel(6/8E/A:1.60GHz) Intel(R) Core(TM) i5-8250U CPU",
    "AuthenticAMD(F/6/1:448.27MHz)",
    "GenuineIntel(6/3A/9:3.40GHz) Intel(R) Core(TM) i5-3570 CPU",
    "GenuineIntel(6/9C/0:2.00GHz) Intel(R) Celeron(R) N5105",
};
const char* const kSystems[] = {
    "Debian GNU/Linux 12 (bookworm) Version 6.1.0",
    "Ubuntu 24.04 LTS Version 6.8.0",
    "Windows 11 Version 10.0 Build 22631",
    "Windows 10 Version 10.0 Build 19045",
    "Fedora Linux 40 Version 6.9.4",
};

const char kReport[] =
    "[[[ KAVRO5 RESULT ]]]\n\n      60 Sec.\n\n Pass Ⅰ  Pass Ⅱ  Pass Ⅲ  Pass Ⅳ  Pass Ⅴ (  FPS  )\n"
    "   11.52    13.07     6.83     9.41    19.17 (  35.76)\n\n(2026/12/15 4:29:17)\n\n[SYSTEM INFORMATION]\n"
    "# CPU          : GenuineIntel(6/5/2:2.3945GHz)\n"
    "Display---: Intel Corporation UHD Graphics 620 (Rev.07)\n"
    "------------------------------------------------------------\n";

double Round2(double v) { return std::round(v * 100) / 100; }

// A CPU text as one machine measured it: the clock in the vendor's tag varies
// from run to run, so a board holds many texts of each model.
std::string MeasuredCpu(const char* text, int step) {
  std::string cpu = text;
  const size_t colon = cpu.find(':'), unit = cpu.find("GHz)");
  if (colon == std::string::npos || unit == std::string::npos || unit < colon) return cpu;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%.2f", std::atof(cpu.c_str() + colon + 1) + (step - 50) * 0.01);
  return cpu.substr(0, colon + 1) + clock + cpu.substr(unit);
}

// The posts of a new database in the oldest schema, written by PostgreSQL itself:
// the same figures' spread (log-normal around one real run) and CPU texts.
// A connection named `name` to the postgresql:// address `where`, not yet open.
QSqlDatabase Postgres(const char* where, const QString& name) {
  const QUrl url(QString::fromUtf8(where));
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
  db.setHostName(url.host());
  if (url.port() > 0) db.setPort(url.port());
  db.setDatabaseName(url.path().mid(1));
  db.setUserName(url.userName());
  db.setPassword(url.password());
  return db;
}

bool BulkFill(const char* where, long long n) {
  bool ok = false;
  {
    QSqlDatabase db = Postgres(where, "bulk");
    if (!db.open()) {
      std::fprintf(stderr, "board_fill: %s\n", db.lastError().text().toUtf8().constData());
    } else {
      QString cpus;
      for (const char* cpu : kCpus) {
        // The clock in the vendor's tag varies by step, as MeasuredCpu does it.
        QString text = QString::fromUtf8(cpu).replace("'", "''");
        const int colon = text.indexOf(':'), unit = text.indexOf("GHz)");
        QString expr = "'" + text + "'";
        if (colon >= 0 && unit > colon)
          expr = QString("'%1' || to_char(%2 + ((g / %4) % 100 - 50) * 0.01, 'FM0.00') || '%3'")
                     .arg(text.left(colon + 1), QString::number(std::atof(cpu + colon + 1)), text.mid(unit),
                          QString::number(std::size(kCpus)));
        cpus += (cpus.isEmpty() ? "" : ", ") + expr;
      }
      QString systems;
      for (const char* os : kSystems) systems += QString(systems.isEmpty() ? "'%1'" : ", '%1'").arg(os);
      const QStringList statements = {
          "CREATE TABLE schema_version (version INTEGER NOT NULL)",
          "INSERT INTO schema_version (version) VALUES (2)",
          "CREATE TABLE posts (id BIGSERIAL PRIMARY KEY, created TEXT NOT NULL, name TEXT NOT NULL,"
          " comment TEXT NOT NULL, pass1 DOUBLE PRECISION NOT NULL, pass2 DOUBLE PRECISION NOT NULL,"
          " pass3 DOUBLE PRECISION NOT NULL, pass4 DOUBLE PRECISION NOT NULL, pass5 DOUBLE PRECISION NOT NULL,"
          " total DOUBLE PRECISION NOT NULL, fps DOUBLE PRECISION NOT NULL, clock TEXT NOT NULL, cpu TEXT NOT NULL,"
          " os TEXT NOT NULL, run_stamp TEXT NOT NULL, report TEXT NOT NULL, format TEXT NOT NULL,"
          " key_hash TEXT NOT NULL)",
          "SELECT setseed(0.5)",
          QString("INSERT INTO posts (created, name, comment, pass1, pass2, pass3, pass4, pass5, total, fps,"
                  " clock, cpu, os, run_stamp, report, format, key_hash)"
                  " SELECT to_char(now() AT TIME ZONE 'UTC' - g * interval '1 second', 'YYYY-MM-DD HH24:MI:SS'),"
                  " 'bench' || g, '', p1, p2, p3, p4, p5, round((p1 + p2 + p3 + p4 + p5)::numeric, 2)::float8,"
                  " round((35.76 / f)::numeric, 2)::float8, '3.6000G', (ARRAY[%1])[1 + g % %2],"
                  " (ARRAY[%3])[1 + g % %4], '2026/12/15 4:29:17', '%5', 'text', ''"
                  " FROM (SELECT g, f, round((11.52 * f)::numeric, 2)::float8 AS p1, round((13.07 * f)::numeric, 2)::float8 AS p2,"
                  " round((6.83 * f)::numeric, 2)::float8 AS p3, round((9.41 * f)::numeric, 2)::float8 AS p4,"
                  " round((19.17 * f)::numeric, 2)::float8 AS p5"
                  " FROM (SELECT g, exp(0.35 * sqrt(-2 * ln(1 - random())) * cos(2 * pi() * random())) AS f"
                  " FROM generate_series(1, %6) AS g) AS draws) AS figures ORDER BY g DESC")
              .arg(cpus, QString::number(std::size(kCpus)), systems, QString::number(std::size(kSystems)),
                   QString::fromUtf8(kReport).replace("'", "''"), QString::number(n)),
          "CREATE INDEX posts_by_total ON posts (total, id)",
      };
      ok = true;
      QSqlQuery q(db);
      for (const QString& sql : statements) {
        if (!q.exec(sql)) {
          std::fprintf(stderr, "board_fill: %s\n", q.lastError().text().toUtf8().constData());
          ok = false;
          break;
        }
      }
    }
  }
  QSqlDatabase::removeDatabase("bulk");
  return ok;
}

bool Vacuum(const char* where) {
  bool ok = false;
  {
    QSqlDatabase db = Postgres(where, "vacuum");
    QSqlQuery q(db);
    // The migration rewrote every row once (the processor column): compacted, the
    // table is laid out as a board grown post by post keeps it, with no half of
    // empty pages that a sequential scan (the search's count) would wade through.
    ok = db.open() && q.exec("VACUUM (FULL, ANALYZE)") && q.exec("VACUUM ANALYZE");
    if (!ok) std::fprintf(stderr, "board_fill: VACUUM: %s\n", q.lastError().text().toUtf8().constData());
  }
  QSqlDatabase::removeDatabase("vacuum");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bulk = argc == 4 && std::string(argv[3]) == "--bulk";
  if (argc != 3 && !bulk) {
    std::fprintf(stderr, "Usage: board_fill DB N [--bulk]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const long long n = std::atoll(argv[2]);
  if (bulk) {
    if (std::string(argv[1]).rfind("postgresql:", 0) != 0) {
      std::fprintf(stderr, "board_fill: --bulk is for a new PostgreSQL database\n");
      return 2;
    }
    if (!BulkFill(argv[1], n)) return 1;
    try {
      k5::board::Store store(argv[1]);  // the board's migration builds the rest
      std::printf("%lld posts written; the board holds %lld\n", n, static_cast<long long>(store.Count()));
    } catch (const k5::board::StoreError& e) {
      std::fprintf(stderr, "board_fill: %s\n", e.what());
      return 1;
    }
    // What autovacuum does for a board that grew over time: the planner's figures,
    // and the visibility map that lets a count read the index alone.
    return Vacuum(argv[1]) ? 0 : 1;
  }
  try {
    k5::board::Store store(argv[1]);
    std::mt19937_64 random(n);
    std::lognormal_distribution<double> speed(0.0, 0.35);
    std::uniform_int_distribution<size_t> cpu(0, std::size(kCpus) - 1), os(0, std::size(kSystems) - 1);
    std::uniform_int_distribution<int> clock_step(0, 99);
    const double base[5] = {11.52, 13.07, 6.83, 9.41, 19.17};
    long long done = 0;
    while (done < n) {
      std::vector<k5::board::NewPost> posts;
      for (; done < n && posts.size() < 10000; ++done) {
        k5::board::NewPost p;
        p.name = "bench" + std::to_string(done);
        p.format = "text";
        p.report = kReport;
        const double factor = speed(random);
        double total = 0;
        for (size_t i = 0; i < 5; ++i) total += p.figures.passes[i] = Round2(base[i] * factor);
        p.figures.total = Round2(total);
        p.figures.fps = Round2(35.76 / factor);
        p.figures.clock = "3.6000G";
        p.figures.cpu = MeasuredCpu(kCpus[cpu(random)], clock_step(random));
        p.figures.os = kSystems[os(random)];
        p.figures.run_stamp = "2026/12/15 4:29:17";
        posts.push_back(std::move(p));
      }
      store.AddMany(posts);
    }
    std::printf("%lld posts added; the board holds %lld\n", n, static_cast<long long>(store.Count()));
  } catch (const k5::board::StoreError& e) {
    std::fprintf(stderr, "board_fill: %s\n", e.what());
    return 1;
  }
  return 0;
}
