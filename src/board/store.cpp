#include "board/store.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace k5::board {

namespace {

// Schema steps: step N brings version N-1 to version N. "$ID" is the key column,
// whose spelling differs between the two databases.
const char* const kMigrations[] = {
    "CREATE TABLE posts ("
    " id $ID,"
    " created TEXT NOT NULL,"
    " name TEXT NOT NULL, comment TEXT NOT NULL,"
    " pass1 DOUBLE PRECISION NOT NULL, pass2 DOUBLE PRECISION NOT NULL,"
    " pass3 DOUBLE PRECISION NOT NULL, pass4 DOUBLE PRECISION NOT NULL,"
    " pass5 DOUBLE PRECISION NOT NULL, total DOUBLE PRECISION NOT NULL,"
    " fps DOUBLE PRECISION NOT NULL,"
    " clock TEXT NOT NULL, cpu TEXT NOT NULL, os TEXT NOT NULL, run_stamp TEXT NOT NULL,"
    " report TEXT NOT NULL, format TEXT NOT NULL, key_hash TEXT NOT NULL)",
    // The ranking reads posts in order of their total.
    "CREATE INDEX posts_by_total ON posts (total, id)",
};
static_assert(std::size(kMigrations) == Store::kSchemaVersion);

const char kColumns[] =
    "id, created, name, comment, pass1, pass2, pass3, pass4, pass5, total, fps,"
    " clock, cpu, os, run_stamp, report, format, key_hash";
// The filter: a text anywhere in the CPU or the system text, any case, with the
// LIKE wildcards of the typed text taken literally.
const char kFilter[] =
    " WHERE (? = '' OR LOWER(cpu) LIKE ? ESCAPE '!' OR LOWER(os) LIKE ? ESCAPE '!')";

std::atomic<int> store_count{0};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QVariant& v) { return v.toString().toStdString(); }

std::string LikePattern(const std::string& filter) {
  std::string out = "%";
  for (char c : QString::fromStdString(filter).toLower().toStdString()) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  return out + "%";
}

Post ReadPost(const QSqlQuery& q) {
  Post p;
  p.id = q.value(0).toLongLong();
  p.created = S(q.value(1));
  p.name = S(q.value(2));
  p.comment = S(q.value(3));
  for (int i = 0; i < 5; ++i) p.figures.passes[size_t(i)] = q.value(4 + i).toDouble();
  p.figures.total = q.value(9).toDouble();
  p.figures.fps = q.value(10).toDouble();
  p.figures.clock = S(q.value(11));
  p.figures.cpu = S(q.value(12));
  p.figures.os = S(q.value(13));
  p.figures.run_stamp = S(q.value(14));
  p.report = S(q.value(15));
  p.format = S(q.value(16));
  p.key_hash = S(q.value(17));
  return p;
}

}  // namespace

// One database connection a thread: Qt's connections may only be used by the
// thread that opened them, and the server answers on several threads.
struct Store::Connection {
  QSqlDatabase db;
  QString name;
  ~Connection() {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }

  // Runs one statement with its parameters bound; StoreError when it fails.
  QSqlQuery Run(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) throw StoreError("SQL: " + q.lastError().text().toStdString());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw StoreError("SQL: " + q.lastError().text().toStdString());
    return q;
  }
  void Plain(const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw StoreError("SQL: " + q.lastError().text().toStdString());
  }
};

namespace {
std::mutex connections_mutex;
}  // namespace

Store::Store(const std::string& where) : where_(where) {
  postgres_ = where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
  driver_ = postgres_ ? "QPSQL" : "QSQLITE";
  if (!QSqlDatabase::isDriverAvailable(Q(driver_)))
    throw StoreError("the Qt SQL driver " + driver_ + " is not installed");
  name_ = "kavro5-board-" + std::to_string(store_count++);
  Migrate();
}

Store::~Store() = default;

Store::Connection& Store::ThisThread() {
  static thread_local std::map<std::string, std::unique_ptr<Connection>> connections;
  auto& slot = connections[name_];
  if (slot && slot->db.isOpen()) return *slot;
  slot.reset();

  auto c = std::make_unique<Connection>();
  {
    std::lock_guard lock(connections_mutex);  // Qt's list of connections is shared
    static std::atomic<long> serial{0};
    c->name = Q(name_ + "-" + std::to_string(serial++));
    c->db = QSqlDatabase::addDatabase(Q(driver_), c->name);
  }
  if (postgres_) {
    // Whatever the address leaves out comes from libpq's environment (PGHOST, …).
    const QUrl url(Q(where_));
    if (!url.host().isEmpty()) c->db.setHostName(url.host());
    if (url.port() > 0) c->db.setPort(url.port());
    if (!url.userName().isEmpty()) c->db.setUserName(url.userName());
    if (!url.password().isEmpty()) c->db.setPassword(url.password());
    const QString database = url.path().mid(1);
    if (!database.isEmpty()) c->db.setDatabaseName(database);
  } else {
    c->db.setDatabaseName(Q(where_));
    c->db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
  }
  if (!c->db.open()) throw StoreError("cannot open the database: " + c->db.lastError().text().toStdString());
  if (!postgres_) {
    // Readers never wait for a writer, and a killed process loses nothing committed.
    c->Plain("PRAGMA journal_mode=WAL");
    c->Plain("PRAGMA synchronous=FULL");
    c->Plain("PRAGMA busy_timeout=10000");
  }
  slot = std::move(c);
  return *slot;
}

void Store::Migrate() {
  Connection& c = ThisThread();
  // One process migrates at a time; the others wait and then find nothing to do.
  if (postgres_) {
    c.Plain("BEGIN");
    c.Plain("SELECT pg_advisory_xact_lock(5005)");
  } else {
    c.Plain("BEGIN IMMEDIATE");
  }
  try {
    c.Plain("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    QSqlQuery q = c.Run("SELECT version FROM schema_version");
    int version = 0;
    bool has_row = q.next();
    if (has_row) version = q.value(0).toInt();
    q.finish();
    if (version > kSchemaVersion)
      throw StoreError("the database has schema version " + std::to_string(version) +
                       ", newer than this program's " + std::to_string(kSchemaVersion));
    for (int v = version; v < kSchemaVersion; ++v) {
      QString sql = kMigrations[v];
      sql.replace("$ID", postgres_ ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
      c.Plain(sql);
    }
    // Failed delete-key tries, per post; outside the numbered steps, as it holds
    // nothing a post needs.
    c.Plain("CREATE TABLE IF NOT EXISTS delete_tries (post_id BIGINT PRIMARY KEY,"
            " failures INTEGER NOT NULL, wait_until BIGINT NOT NULL)");
    if (!has_row)
      c.Run("INSERT INTO schema_version (version) VALUES (?)", {kSchemaVersion});
    else if (version != kSchemaVersion)
      c.Run("UPDATE schema_version SET version = ?", {kSchemaVersion});
    c.Plain("COMMIT");
  } catch (...) {
    QSqlQuery(c.db).exec("ROLLBACK");
    throw;
  }
}

int Store::SchemaVersion() {
  QSqlQuery q = ThisThread().Run("SELECT version FROM schema_version");
  return q.next() ? q.value(0).toInt() : 0;
}

int64_t Store::Add(const NewPost& p) {
  Connection& c = ThisThread();
  c.Plain("BEGIN");
  try {
    QSqlQuery q = c.Run(
        "INSERT INTO posts (created, name, comment, pass1, pass2, pass3, pass4, pass5, total, fps,"
        " clock, cpu, os, run_stamp, report, format, key_hash)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        {QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss"), Q(p.name), Q(p.comment),
         p.figures.passes[0], p.figures.passes[1], p.figures.passes[2], p.figures.passes[3],
         p.figures.passes[4], p.figures.total, p.figures.fps, Q(p.figures.clock), Q(p.figures.cpu),
         Q(p.figures.os), Q(p.figures.run_stamp), Q(p.report), Q(p.format), Q(p.key_hash)});
    if (!q.next()) throw StoreError("the new post has no number");
    const int64_t id = q.value(0).toLongLong();
    q.finish();
    // Only a committed post is answered: a killed server loses nothing it acknowledged.
    c.Plain("COMMIT");
    return id;
  } catch (...) {
    QSqlQuery(c.db).exec("ROLLBACK");
    throw;
  }
}

std::optional<Post> Store::Find(int64_t id) {
  QSqlQuery q = ThisThread().Run(QString("SELECT %1 FROM posts WHERE id = ?").arg(kColumns),
                                 {qlonglong(id)});
  if (!q.next()) return std::nullopt;
  return ReadPost(q);
}

RankingPage Store::Ranking(const std::string& filter, int64_t offset, int limit) {
  Connection& c = ThisThread();
  const QString pattern = Q(LikePattern(filter));
  const QVariantList where = {Q(filter), pattern, pattern};
  RankingPage page;
  QSqlQuery count = c.Run(QString("SELECT COUNT(*) FROM posts") + kFilter, where);
  if (count.next()) page.matching = count.value(0).toLongLong();
  QVariantList values = where;
  values << limit << qlonglong(offset);
  QSqlQuery q = c.Run(QString("SELECT %1 FROM posts").arg(kColumns) + kFilter +
                          " ORDER BY total, id LIMIT ? OFFSET ?",
                      values);
  while (q.next()) page.posts.push_back(ReadPost(q));
  return page;
}

int64_t Store::Place(double total) {
  QSqlQuery q = ThisThread().Run("SELECT COUNT(*) FROM posts WHERE total < ?", {total});
  return q.next() ? q.value(0).toLongLong() + 1 : 1;
}

bool Store::Remove(int64_t id) {
  QSqlQuery q = ThisThread().Run("DELETE FROM posts WHERE id = ?", {qlonglong(id)});
  return q.numRowsAffected() > 0;
}

int64_t Store::TakeDeleteTry(int64_t id, int64_t now) {
  // Five tries free, then a wait that doubles from 2 s up to an hour.
  static const QString kWait = [] {
    QString wait = "CASE WHEN delete_tries.failures < 5 THEN 0";
    for (int failures = 5, seconds = 2; seconds < 3600; ++failures, seconds *= 2)
      wait += QString(" WHEN delete_tries.failures = %1 THEN %2").arg(failures).arg(seconds);
    return wait + " ELSE 3600 END";
  }();
  Connection& c = ThisThread();
  // One statement, so that tries sent at once cannot all pass the same check.
  QSqlQuery take = c.Run(
      "INSERT INTO delete_tries (post_id, failures, wait_until) VALUES (?, 1, CAST(? AS BIGINT))"
      " ON CONFLICT (post_id) DO UPDATE SET failures = delete_tries.failures + 1,"
      " wait_until = CAST(? AS BIGINT) + " + kWait +
      " WHERE delete_tries.wait_until <= CAST(? AS BIGINT)",
      {qlonglong(id), qlonglong(now), qlonglong(now), qlonglong(now)});
  if (take.numRowsAffected() > 0) return 0;
  QSqlQuery q = c.Run("SELECT wait_until FROM delete_tries WHERE post_id = ?", {qlonglong(id)});
  return q.next() ? std::max<int64_t>(1, q.value(0).toLongLong() - now) : 1;
}

}  // namespace k5::board
