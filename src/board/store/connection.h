// Inside the store: one database connection a thread, the statements it runs,
// and the reading of posts from rows that every query file shares.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "board/store/store.h"

namespace k5::board {

// One database connection a thread: Qt's connections may only be used by the
// thread that opened them, and the server answers on several threads.
struct SqlConnection {
  QSqlDatabase db;
  QString name;
  std::map<QString, std::unique_ptr<QSqlQuery>> prepared;  // the posting thread's statements
  ~SqlConnection();

  // Runs one statement with its parameters bound; StoreError when it fails.
  QSqlQuery Run(const QString& sql, const QVariantList& values = {});
  // The same statement prepared once, run again with new values.
  QSqlQuery& Again(const QString& sql, const QVariantList& values);
  void Plain(const QString& sql);
  int64_t Number(const QString& sql, const QVariantList& values = {});
  void Rollback() { QSqlQuery(db).exec("ROLLBACK"); }
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QVariant& v) { return v.toString().toStdString(); }

// What a ranking row shows; the report and the key hash live in post_reports.
extern const char kRankColumns[];

// A row of kRankColumns, and with `with_report` the report and key hash after them.
Post ReadPost(const QSqlQuery& q, bool with_report);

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

// Brings the schema to Store::kSchemaVersion (migrations.cpp); StoreError for a
// database of a newer schema than this program knows.
void Migrate(SqlConnection& c, bool postgres);

}  // namespace k5::board
