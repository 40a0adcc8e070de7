#include "board/store.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace k5::board {

namespace {

// Schema steps 1 and 2: step N brings version N-1 to version N. "$ID" is the key
// column, whose spelling differs between the two databases. Steps 3 and 4 are
// code (Store::MigrateTo3, MigrateTo4): they fill tables from the rows already there.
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

// What a ranking row shows; the report and the key hash live in post_reports.
const char kRankColumns[] =
    "posts.id, posts.created, posts.name, posts.comment, posts.pass1, posts.pass2, posts.pass3,"
    " posts.pass4, posts.pass5, posts.total, posts.fps, posts.clock, posts.cpu, posts.os,"
    " posts.run_stamp, posts.format";

// Pages of a search are reached by number only this far; beyond, by "next".
constexpr int64_t kSearchPagesByNumber = 10;

std::atomic<int> store_count{0};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QVariant& v) { return v.toString().toStdString(); }

// A text anywhere in the CPU or the system text, any case, the typed text's LIKE
// wildcards taken literally: escaped with `escape`.
QString LikePattern(const std::string& filter, char escape) {
  std::string out = "%";
  for (char c : Q(filter).toLower().toStdString()) {
    if (c == '%' || c == '_' || c == escape) out += escape;
    out += c;
  }
  return Q(out + "%");
}

// The same text as one FTS5 string: a trigram search for it as a substring.
QString FtsPhrase(const std::string& filter) {
  QString text = Q(filter);
  text.replace('"', "\"\"");
  return "\"" + text + "\"";
}

Post ReadPost(const QSqlQuery& q, bool with_report) {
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
  p.format = S(q.value(15));
  if (with_report) {
    p.report = S(q.value(16));
    p.key_hash = S(q.value(17));
  }
  return p;
}

// The rows of a page read with one row more than it shows, forwards or (from a
// "previous" link) backwards: the extra row says that a page lies beyond, and
// rows read backwards are put back in order.
template <typename Page>
void ReadPage(QSqlQuery& q, int limit, bool backwards, Page& page) {
  while (q.next()) page.posts.push_back(ReadPost(q, false));
  q.finish();
  if (int(page.posts.size()) > limit) {
    page.posts.pop_back();
    (backwards ? page.has_previous : page.has_next) = true;
  }
  if (backwards) std::reverse(page.posts.begin(), page.posts.end());
}

}  // namespace

namespace {
const char* const kOrderNames[] = {"", "pass1", "pass2", "pass3", "pass4", "pass5", "fps"};
}  // namespace

std::optional<RankOrder> ParseRankOrder(const std::string& text) {
  if (text == "total") return RankOrder::kTotal;
  for (size_t i = 0; i < std::size(kOrderNames); ++i)
    if (text == kOrderNames[i]) return RankOrder(i);
  return std::nullopt;
}

const char* RankOrderName(RankOrder order) { return kOrderNames[size_t(order)]; }

double RankValue(const Post& post, RankOrder order) {
  switch (order) {
    case RankOrder::kTotal: return post.figures.total;
    case RankOrder::kFps: return post.figures.fps;
    default: return post.figures.passes[size_t(order) - size_t(RankOrder::kPass1)];
  }
}

int64_t TotalBandOf(double total) {
  if (std::isnan(total)) return int64_t(INT64_MAX >> 45);
  if (!(total > 0)) return 0;
  uint64_t bits = 0;
  std::memcpy(&bits, &total, sizeof bits);
  return int64_t(bits >> 45);
}

double TotalBandStart(int64_t band) {
  const uint64_t bits = uint64_t(band) << 45;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// One database connection a thread: Qt's connections may only be used by the
// thread that opened them, and the server answers on several threads.
struct Store::Connection {
  QSqlDatabase db;
  QString name;
  std::map<QString, std::unique_ptr<QSqlQuery>> prepared;  // the posting thread's statements
  ~Connection() {
    prepared.clear();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }

  // Runs one statement with its parameters bound; StoreError when it fails.
  QSqlQuery Run(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw StoreError("SQL: " + q.lastError().text().toStdString());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw StoreError("SQL: " + q.lastError().text().toStdString());
    return q;
  }
  // The same statement prepared once, run again with new values.
  QSqlQuery& Again(const QString& sql, const QVariantList& values) {
    auto& q = prepared[sql];
    if (!q) {
      q = std::make_unique<QSqlQuery>(db);
      q->setForwardOnly(true);
      if (!q->prepare(sql)) {
        const std::string error = q->lastError().text().toStdString();
        q.reset();
        throw StoreError("SQL: " + error);
      }
    }
    for (int i = 0; i < values.size(); ++i) q->bindValue(i, values[i]);
    if (!q->exec()) throw StoreError("SQL: " + q->lastError().text().toStdString());
    return *q;
  }
  void Plain(const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw StoreError("SQL: " + q.lastError().text().toStdString());
  }
  int64_t Number(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = Run(sql, values);
    return q.next() ? q.value(0).toLongLong() : 0;
  }
  void Rollback() { QSqlQuery(db).exec("ROLLBACK"); }
};

// A post waiting for the posting thread.
struct Store::Pending {
  const NewPost* post = nullptr;
  std::promise<int64_t> done;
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
  writer_ = std::thread([this] { Writer(); });
}

Store::~Store() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_cv_.notify_all();
  writer_.join();
}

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

void Store::DropThisThread() {
  // The next ThisThread opens a new one.
  Connection& c = ThisThread();
  c.db.close();
}

bool Store::Alive(Connection& c) {
  QSqlQuery q(c.db);
  return q.exec("SELECT 1") && q.next();
}

template <typename F>
auto Store::Retrying(F work) -> decltype(work(std::declval<Connection&>())) {
  Connection* used = nullptr;
  try {
    used = &ThisThread();
    return work(*used);
  } catch (const StoreError&) {
    // A fault of the statement, or of a link that is still up: not for a retry.
    if (!postgres_ || !used || (used->db.isOpen() && Alive(*used))) throw;
    used->db.close();  // the next ThisThread opens a new one
  }
  return work(ThisThread());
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
      if (v < int(std::size(kMigrations))) {
        QString sql = kMigrations[v];
        sql.replace("$ID", postgres_ ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
        c.Plain(sql);
      } else if (v == 2) {
        MigrateTo3(c);
      } else {
        MigrateTo4(c);
      }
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
    c.Rollback();
    throw;
  }
}

// Reports out of the ranking's rows, a count of posts per band of totals (the
// post count, places and page jumps read it), and an index for the search.
void Store::MigrateTo3(Connection& c) {
  c.Plain(postgres_ ? "CREATE TABLE post_reports (id BIGINT PRIMARY KEY, report TEXT NOT NULL, key_hash TEXT NOT NULL)"
                    : "CREATE TABLE post_reports (id INTEGER PRIMARY KEY, report TEXT NOT NULL, key_hash TEXT NOT NULL)");
  c.Plain("INSERT INTO post_reports (id, report, key_hash) SELECT id, report, key_hash FROM posts");
  c.Plain("ALTER TABLE posts DROP COLUMN report");
  c.Plain("ALTER TABLE posts DROP COLUMN key_hash");
  c.Plain("CREATE TABLE total_bands (band BIGINT PRIMARY KEY, posts BIGINT NOT NULL)");
  std::map<int64_t, int64_t> bands;
  {
    QSqlQuery q = c.Run("SELECT total FROM posts");
    while (q.next()) ++bands[TotalBandOf(q.value(0).toDouble())];
  }
  for (const auto& [band, posts] : bands)
    c.Run("INSERT INTO total_bands (band, posts) VALUES (?, ?)", {qlonglong(band), qlonglong(posts)});
  if (postgres_) {
    c.Plain("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    c.Plain("CREATE INDEX posts_cpu_trigrams ON posts USING gin (lower(cpu) gin_trgm_ops)");
    c.Plain("CREATE INDEX posts_os_trigrams ON posts USING gin (lower(os) gin_trgm_ops)");
  } else {
    c.Plain("CREATE VIRTUAL TABLE posts_text USING fts5(cpu, os, content='posts', content_rowid='id',"
            " tokenize='trigram')");
    c.Plain("INSERT INTO posts_text (posts_text) VALUES ('rebuild')");
  }
}

// An index for each figure the ranking can be sorted by, and the best post of
// each CPU text, kept up to date by the posting thread and by deletes.
void Store::MigrateTo4(Connection& c) {
  for (int pass = 1; pass <= 5; ++pass)
    c.Plain(QString("CREATE INDEX posts_by_pass%1 ON posts (pass%1, id)").arg(pass));
  c.Plain("CREATE INDEX posts_by_fps ON posts (fps DESC, id)");
  // A deleted best post is replaced from here without reading the CPU's other rows.
  c.Plain("CREATE INDEX posts_by_cpu ON posts (cpu, total, id)");
  c.Plain("CREATE TABLE cpu_best (cpu TEXT PRIMARY KEY, total DOUBLE PRECISION NOT NULL, id BIGINT NOT NULL)");
  c.Plain("INSERT INTO cpu_best (cpu, total, id) SELECT cpu, total, id FROM"
          " (SELECT cpu, total, id, ROW_NUMBER() OVER (PARTITION BY cpu ORDER BY total, id) AS n FROM posts) AS ranked"
          " WHERE n = 1");
  c.Plain("CREATE INDEX cpu_best_by_total ON cpu_best (total, id)");
}

int Store::SchemaVersion() {
  return Retrying([](Connection& c) { return int(c.Number("SELECT version FROM schema_version")); });
}

// ---- Posting: one thread commits what has queued, in one transaction ----

int64_t Store::Add(const NewPost& post) {
  Pending pending{&post, {}};
  std::future<int64_t> id = pending.done.get_future();
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) throw StoreError("the board is stopping");
    queue_.push_back(&pending);
  }
  queue_cv_.notify_one();
  return id.get();
}

std::vector<int64_t> Store::AddMany(const std::vector<NewPost>& posts) {
  std::vector<Pending> pending(posts.size());
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) throw StoreError("the board is stopping");
    for (size_t i = 0; i < posts.size(); ++i) {
      pending[i].post = &posts[i];
      queue_.push_back(&pending[i]);
    }
  }
  queue_cv_.notify_one();
  std::vector<int64_t> ids;
  for (Pending& p : pending) ids.push_back(p.done.get_future().get());
  return ids;
}

std::vector<int64_t> Store::Insert(Connection& c, const std::vector<const NewPost*>& posts) {
  const QString created = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss");
  std::vector<int64_t> ids;
  for (const NewPost* p : posts) {
    const RunFigures& f = p->figures;
    QSqlQuery& insert = c.Again(
        "INSERT INTO posts (created, name, comment, pass1, pass2, pass3, pass4, pass5, total, fps,"
        " clock, cpu, os, run_stamp, format) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        {created, Q(p->name), Q(p->comment), f.passes[0], f.passes[1], f.passes[2], f.passes[3], f.passes[4],
         f.total, f.fps, Q(f.clock), Q(f.cpu), Q(f.os), Q(f.run_stamp), Q(p->format)});
    const int64_t id = insert.next() ? insert.value(0).toLongLong() : 0;
    insert.finish();
    if (id <= 0) throw StoreError("the new post has no number");
    c.Again("INSERT INTO post_reports (id, report, key_hash) VALUES (?, ?, ?)",
          {qlonglong(id), Q(p->report), Q(p->key_hash)});
    if (!postgres_)
      c.Again("INSERT INTO posts_text (rowid, cpu, os) VALUES (?, ?, ?)", {qlonglong(id), Q(f.cpu), Q(f.os)});
    c.Again("INSERT INTO total_bands (band, posts) VALUES (?, 1)"
          " ON CONFLICT (band) DO UPDATE SET posts = total_bands.posts + 1",
          {qlonglong(TotalBandOf(f.total))});
    // A tie keeps the earlier post.
    c.Again("INSERT INTO cpu_best (cpu, total, id) VALUES (?, ?, ?) ON CONFLICT (cpu) DO UPDATE"
            " SET total = excluded.total, id = excluded.id WHERE excluded.total < cpu_best.total",
            {Q(f.cpu), f.total, qlonglong(id)});
    ids.push_back(id);
  }
  return ids;
}

void Store::Writer() {
  using namespace std::chrono_literals;
  for (;;) {
    std::vector<Pending*> batch;
    {
      std::unique_lock lock(queue_mutex_);
      queue_cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to answer
      while (!queue_.empty() && batch.size() < 1000) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
    }
    // Commits `group` in one transaction and answers each post; false when the
    // transaction failed before its COMMIT was sent (nothing of it is kept).
    auto commit = [this](const std::vector<Pending*>& group, std::exception_ptr& error) {
      std::vector<const NewPost*> posts;
      for (Pending* p : group) posts.push_back(p->post);
      bool commit_sent = false;
      Connection* c = nullptr;
      try {
        c = &ThisThread();
        c->Plain(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE");
        const std::vector<int64_t> ids = Insert(*c, posts);
        commit_sent = true;
        // Only a committed post is answered: a killed server loses nothing it acknowledged.
        c->Plain("COMMIT");
        for (size_t i = 0; i < group.size(); ++i) group[i]->done.set_value(ids[i]);
        return true;
      } catch (const StoreError&) {
        error = std::current_exception();
        if (c) c->Rollback();
        if (commit_sent) {
          // Kept or not, nobody can say: the posts are not acknowledged.
          for (Pending* p : group) p->done.set_exception(error);
          return true;
        }
        return false;
      }
    };
    std::exception_ptr error;
    if (commit(batch, error)) continue;
    if (postgres_) {
      // A server that went away (a restart): wait for it on a new connection.
      for (int attempt = 0; attempt < 60; ++attempt) {
        try {
          if (Alive(ThisThread())) break;
          DropThisThread();
        } catch (const StoreError&) {
        }
        std::this_thread::sleep_for(250ms);
      }
      if (commit(batch, error)) continue;
    }
    if (batch.size() == 1) {
      batch.front()->done.set_exception(error);
      continue;
    }
    // One post may be at fault: each on its own, so the others are kept.
    for (Pending* p : batch) {
      std::exception_ptr own;
      if (!commit({p}, own)) p->done.set_exception(own);
    }
  }
}

// ---- Reading ----

std::optional<Post> Store::Find(int64_t id) {
  return Retrying([&](Connection& c) -> std::optional<Post> {
    QSqlQuery q = c.Run(QString("SELECT %1, post_reports.report, post_reports.key_hash FROM posts"
                                " LEFT JOIN post_reports ON post_reports.id = posts.id WHERE posts.id = ?")
                            .arg(kRankColumns),
                        {qlonglong(id)});
    if (!q.next()) return std::nullopt;
    return ReadPost(q, true);
  });
}

int64_t Store::Count() {
  return Retrying([](Connection& c) { return c.Number("SELECT COALESCE(SUM(posts), 0) FROM total_bands"); });
}

int64_t Store::Place(double total) {
  return Retrying([&](Connection& c) {
    const int64_t band = TotalBandOf(total);
    int64_t faster = c.Number("SELECT COALESCE(SUM(posts), 0) FROM total_bands WHERE band < ?", {qlonglong(band)});
    if (band > 0)
      faster += c.Number("SELECT COUNT(*) FROM posts WHERE total >= ? AND total < ?",
                         {TotalBandStart(band), total});
    else
      faster += c.Number("SELECT COUNT(*) FROM posts WHERE total < ?", {total});
    return faster + 1;
  });
}

std::vector<Post> Store::Newest(int64_t before, int limit) {
  return Retrying([&](Connection& c) {
    std::vector<Post> posts;
    QSqlQuery q = before > 0
                      ? c.Run(QString("SELECT %1 FROM posts WHERE id < ? ORDER BY id DESC LIMIT ?").arg(kRankColumns),
                              {qlonglong(before), limit})
                      : c.Run(QString("SELECT %1 FROM posts ORDER BY id DESC LIMIT ?").arg(kRankColumns), {limit});
    while (q.next()) posts.push_back(ReadPost(q, false));
    return posts;
  });
}

std::vector<TotalBand> Store::Histogram() {
  return Retrying([](Connection& c) {
    std::vector<TotalBand> bands;
    QSqlQuery q = c.Run("SELECT band, posts FROM total_bands WHERE posts > 0 ORDER BY band");
    while (q.next()) {
      const int64_t band = q.value(0).toLongLong();
      bands.push_back({TotalBandStart(band), TotalBandStart(band + 1), q.value(1).toLongLong()});
    }
    return bands;
  });
}

FigureMedians Store::Medians() {
  return Retrying([](Connection& c) {
    FigureMedians m;
    m.posts = c.Number("SELECT COALESCE(SUM(posts), 0) FROM total_bands");
    if (m.posts <= 0) return FigureMedians{};
    if (m.posts > kExactMediansUpTo) {
      // Walking a million-row index to its middle takes about a second a figure;
      // the posts at evenly spread numbers cost one key look-up each.
      QSqlQuery ends = c.Run("SELECT MIN(id), MAX(id) FROM posts");
      if (!ends.next()) return FigureMedians{};
      const int64_t first = ends.value(0).toLongLong(), last = ends.value(1).toLongLong();
      ends.finish();
      std::vector<double> figures[7];
      for (int k = 0; k < kMedianSample; ++k) {
        const int64_t at = first + int64_t((double(last - first) * (k + 0.5)) / kMedianSample);
        QSqlQuery& q = c.Again("SELECT pass1, pass2, pass3, pass4, pass5, total, fps FROM posts"
                               " WHERE id >= ? ORDER BY id LIMIT 1", {qlonglong(at)});
        if (q.next())
          for (int f = 0; f < 7; ++f) figures[f].push_back(q.value(f).toDouble());
        q.finish();
      }
      if (figures[0].empty()) return FigureMedians{};
      auto middle = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
      };
      for (int f = 0; f < 5; ++f) m.passes[f] = middle(figures[f]);
      m.total = middle(figures[5]);
      m.fps = middle(figures[6]);
      m.sampled = int64_t(figures[0].size());
      return m;
    }
    // The middle row, or for an even count the two middle rows' mean.
    const qlonglong from = qlonglong((m.posts - 1) / 2);
    const int rows = m.posts % 2 ? 1 : 2;
    auto median = [&](const char* sql) {
      QSqlQuery q = c.Run(sql, {rows, from});
      double sum = 0;
      int seen = 0;
      for (; seen < rows && q.next(); ++seen) sum += q.value(0).toDouble();
      return seen ? sum / seen : 0.0;
    };
    m.passes[0] = median("SELECT pass1 FROM posts ORDER BY pass1 LIMIT ? OFFSET ?");
    m.passes[1] = median("SELECT pass2 FROM posts ORDER BY pass2 LIMIT ? OFFSET ?");
    m.passes[2] = median("SELECT pass3 FROM posts ORDER BY pass3 LIMIT ? OFFSET ?");
    m.passes[3] = median("SELECT pass4 FROM posts ORDER BY pass4 LIMIT ? OFFSET ?");
    m.passes[4] = median("SELECT pass5 FROM posts ORDER BY pass5 LIMIT ? OFFSET ?");
    m.total = median("SELECT total FROM posts ORDER BY total LIMIT ? OFFSET ?");
    m.fps = median("SELECT fps FROM posts ORDER BY fps LIMIT ? OFFSET ?");
    return m;
  });
}

RankingPage Store::Ranking(const RankingQuery& rq) {
  return Retrying([&](Connection& c) {
    RankingPage page;
    const bool filtered = !rq.filter.empty();
    const bool by_total = rq.order == RankOrder::kTotal;
    const int limit = std::max(1, rq.limit);
    if (filtered && Q(rq.filter).size() < kMinFilter) {
      page.searched = false;
      return page;
    }

    // The source of rows and the condition a filter puts on them.
    QString from = " FROM posts";
    QString where;
    QVariantList values;
    if (!filtered) {
      if (!rq.rows_only) page.matching = c.Number("SELECT COALESCE(SUM(posts), 0) FROM total_bands");
    } else {
      const QString like = postgres_ ? LikePattern(rq.filter, '\\') : LikePattern(rq.filter, '!');
      const QString like_where = postgres_ ? " WHERE (lower(cpu) LIKE ? OR lower(os) LIKE ?)"
                                           : " WHERE (LOWER(cpu) LIKE ? ESCAPE '!' OR LOWER(os) LIKE ? ESCAPE '!')";
      // Counted by the index, up to a bound: a common text is "at least" that many.
      const int64_t hits =
          postgres_ ? c.Number("SELECT COUNT(*) FROM (SELECT 1 FROM posts" + like_where + " LIMIT ?) AS hits",
                               {like, like, kExactCountUpTo + 1})
                    : c.Number("SELECT COUNT(*) FROM (SELECT 1 FROM posts_text WHERE posts_text MATCH ? LIMIT ?)",
                               {FtsPhrase(rq.filter), kExactCountUpTo + 1});
      page.matching = std::min<int64_t>(hits, kExactCountUpTo);
      page.matching_at_least = hits > kExactCountUpTo;
      if (!postgres_ && !page.matching_at_least) {
        // Few posts: take them from the index, then sort them.
        from = " FROM (SELECT rowid AS hit FROM posts_text WHERE posts_text MATCH ?) AS hits"
               " CROSS JOIN posts ON posts.id = hits.hit";
        values = {FtsPhrase(rq.filter)};
        where = " WHERE 1 = 1";
      } else {
        // Many posts (or PostgreSQL, whose planner weighs both ways): walk the
        // ranking's order and keep the rows that match; one in kExactCountUpTo
        // rows or more does.
        where = like_where;
        values = {like, like};
      }
      if (page.matching == 0) return page;
    }
    if (!filtered) where = " WHERE 1 = 1";

    // The sorted column; FPS runs highest first, ties by number either way.
    const QString column = QString("posts.") + (by_total ? "total" : RankOrderName(rq.order));
    const bool descending = rq.order == RankOrder::kFps;
    int64_t skip = 0;
    bool backwards = false;
    auto beyond = [&](const RankKey& key, bool later) {
      // The rows after (later) or before `key` in the page order; the first term
      // is a range the column's index serves.
      const bool greater = later != descending;
      where += QString(" AND %1 %2 ? AND (%1 %3 ? OR posts.id %4 ?)")
                   .arg(column, greater ? ">=" : "<=", greater ? ">" : "<", later ? ">" : "<");
      values << key.total << key.total << qlonglong(key.id);
    };
    if (rq.after) {
      beyond(*rq.after, true);
      page.has_previous = true;
    } else if (rq.before) {
      beyond(*rq.before, false);
      backwards = true;
      page.has_next = true;
    } else if (rq.page > 1) {
      page.has_previous = true;
      const int64_t offset = (rq.page - 1) * int64_t(limit);
      if (filtered || !by_total) {
        if (rq.page > kSearchPagesByNumber) return page;
        skip = offset;
      } else {
        // Find the band the page starts in; read from its start.
        if (offset >= page.matching) return page;
        QSqlQuery q = c.Run("SELECT band, posts FROM total_bands WHERE posts > 0 ORDER BY band");
        int64_t before = 0;
        int64_t band = 0;
        while (q.next()) {
          band = q.value(0).toLongLong();
          const int64_t posts = q.value(1).toLongLong();
          if (before + posts > offset) break;
          before += posts;
        }
        q.finish();
        if (band > 0) {
          where += " AND posts.total >= ?";
          values << TotalBandStart(band);
        }
        skip = offset - before;
      }
    }
    const bool column_descending = descending != backwards;
    const QString order = QString(" ORDER BY %1%2, posts.id%3")
                              .arg(column, column_descending ? " DESC" : "", backwards ? " DESC" : "");
    values << limit + 1 << qlonglong(skip);
    QSqlQuery q = c.Run(QString("SELECT ") + kRankColumns + from + where + order + " LIMIT ? OFFSET ?", values);
    ReadPage(q, limit, backwards, page);
    if (page.posts.empty() || rq.rows_only) return page;

    // Places: ties share one, as on a post's page. The bands are read once.
    std::vector<std::pair<int64_t, int64_t>> bands;  // band, posts below it
    int64_t all = 0;
    {
      QSqlQuery q = c.Run("SELECT band, posts FROM total_bands WHERE posts > 0 ORDER BY band");
      int64_t below = 0;
      while (q.next()) {
        bands.emplace_back(q.value(0).toLongLong(), below);
        below += q.value(1).toLongLong();
      }
      all = below;
    }
    auto place = [&](double total) {
      const int64_t band = TotalBandOf(total);
      auto it = std::lower_bound(bands.begin(), bands.end(), std::make_pair(band, int64_t(-1)));
      int64_t faster = it != bands.end() ? it->second : all;
      if (band > 0)
        faster += c.Number("SELECT COUNT(*) FROM posts WHERE total >= ? AND total < ?", {TotalBandStart(band), total});
      else
        faster += c.Number("SELECT COUNT(*) FROM posts WHERE total < ?", {total});
      return faster + 1;
    };
    const Post& first = page.posts.front();
    if (!filtered && by_total) {
      const int64_t first_place = place(first.figures.total);
      const int64_t first_row =  // rows before this page, in the whole ranking
          first_place - 1 + c.Number("SELECT COUNT(*) FROM posts WHERE total = ? AND id < ?",
                                     {first.figures.total, qlonglong(first.id)});
      for (size_t i = 0; i < page.posts.size(); ++i) {
        if (i > 0 && page.posts[i].figures.total == page.posts[i - 1].figures.total)
          page.places.push_back(page.places.back());
        else
          page.places.push_back(i == 0 ? first_place : first_row + int64_t(i) + 1);
      }
      return page;
    }
    // A search's rows (or another figure's order) lie apart in the ranking. Taken
    // in order of their totals, rows whose totals fall within two neighbouring
    // bands are placed from the totals between them, read at once.
    std::vector<double> totals;
    for (const Post& p : page.posts) totals.push_back(p.figures.total);
    std::sort(totals.begin(), totals.end());
    std::map<double, int64_t> place_of;
    size_t i = 0;
    while (i < totals.size()) {
      const double from = totals[i];
      size_t end = i + 1;
      while (end < totals.size() && TotalBandOf(totals[end]) <= TotalBandOf(from) + 1) ++end;
      const int64_t base = place(from);
      std::vector<double> between;
      if (end > i + 1 && totals[end - 1] > from) {
        QSqlQuery q = c.Run("SELECT total FROM posts WHERE total >= ? AND total < ? ORDER BY total",
                            {from, totals[end - 1]});
        while (q.next()) between.push_back(q.value(0).toDouble());
      }
      for (size_t k = i; k < end; ++k)
        place_of[totals[k]] = base + (std::lower_bound(between.begin(), between.end(), totals[k]) - between.begin());
      i = end;
    }
    for (const Post& p : page.posts) page.places.push_back(place_of[p.figures.total]);
    return page;
  });
}

CpuPage Store::BestPerCpu(const std::optional<RankKey>& after, const std::optional<RankKey>& before, int limit) {
  return Retrying([&](Connection& c) {
    CpuPage page;
    limit = std::max(1, limit);
    QString where;
    QVariantList values;
    const bool backwards = !after && before;
    if (after) {
      where = " WHERE cpu_best.total >= ? AND (cpu_best.total > ? OR cpu_best.id > ?)";
      values << after->total << after->total << qlonglong(after->id);
      page.has_previous = true;
    } else if (before) {
      where = " WHERE cpu_best.total <= ? AND (cpu_best.total < ? OR cpu_best.id < ?)";
      values << before->total << before->total << qlonglong(before->id);
      page.has_next = true;
    }
    values << limit + 1;
    // The small table's order drives the join: each row then finds its post by number.
    QSqlQuery q = c.Run(QString("SELECT ") + kRankColumns + (postgres_ ? " FROM cpu_best JOIN posts ON posts.id = cpu_best.id" : " FROM cpu_best CROSS JOIN posts ON posts.id = cpu_best.id") +
                            where +
                            (backwards ? " ORDER BY cpu_best.total DESC, cpu_best.id DESC"
                                       : " ORDER BY cpu_best.total, cpu_best.id") +
                            " LIMIT ?",
                        values);
    ReadPage(q, limit, backwards, page);
    return page;
  });
}

bool Store::Remove(int64_t id) {
  return Retrying([&](Connection& c) {
    c.Plain(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE");
    try {
      QSqlQuery q = c.Run("SELECT total, cpu, os FROM posts WHERE id = ?", {qlonglong(id)});
      if (!q.next()) {
        q.finish();
        c.Plain("COMMIT");
        return false;
      }
      const double total = q.value(0).toDouble();
      const QVariant cpu = q.value(1), os = q.value(2);
      q.finish();
      if (c.Run("DELETE FROM posts WHERE id = ?", {qlonglong(id)}).numRowsAffected() < 1) {
        c.Rollback();
        return false;
      }
      c.Run("DELETE FROM post_reports WHERE id = ?", {qlonglong(id)});
      if (!postgres_)
        c.Run("INSERT INTO posts_text (posts_text, rowid, cpu, os) VALUES ('delete', ?, ?, ?)",
              {qlonglong(id), cpu, os});
      c.Run("UPDATE total_bands SET posts = posts - 1 WHERE band = ?", {qlonglong(TotalBandOf(total))});
      // The CPU's best post gone: the next best from the index on (cpu, total, id).
      if (c.Run("DELETE FROM cpu_best WHERE id = ?", {qlonglong(id)}).numRowsAffected() > 0)
        c.Run("INSERT INTO cpu_best (cpu, total, id) SELECT cpu, total, id FROM posts WHERE cpu = ?"
              " ORDER BY total, id LIMIT 1",
              {cpu});
      c.Plain("COMMIT");
      return true;
    } catch (...) {
      c.Rollback();
      throw;
    }
  });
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
