// The per-client limit on posts that several boards on one PostgreSQL share:
// a bucket a client, refilled as time passes, as the process's own buckets
// (rate_limit.h) but counted once for all the boards behind a proxy.
#include <chrono>
#include <cmath>

#include "board/store/connection.h"

namespace k5::board {

namespace {

// The bucket as it stands now: refilled since its last take, never above full.
// The database's clock, so that boards on several machines agree.
const char kNow[] = "CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS DOUBLE PRECISION)";

}  // namespace

bool Store::TakePost(const std::string& client, int per_minute, int& retry_after) {
  // A bucket left alone for a minute is full again, no different from none.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  int64_t swept = limits_swept_.load();
  const bool sweep = now - swept >= 60 && limits_swept_.compare_exchange_strong(swept, now);
  const QVariant full = double(per_minute);
  return Retrying([&](Connection& c) {
    if (sweep) c.Run(QString("DELETE FROM post_limits WHERE stamp < %1 - 60").arg(kNow));
    // One statement: tries sent at once through several boards cannot all pass
    // the same check.
    const QString refilled = "LEAST(CAST(? AS DOUBLE PRECISION),"
                             " b.tokens + (excluded.stamp - b.stamp) * CAST(? AS DOUBLE PRECISION) / 60)";
    if (c.Run(QString("INSERT INTO post_limits AS b (client, tokens, stamp) VALUES (?, CAST(? AS DOUBLE PRECISION) - 1, %1)"
                      " ON CONFLICT (client) DO UPDATE SET tokens = %2 - 1, stamp = excluded.stamp WHERE %2 >= 1")
                  .arg(kNow, refilled),
              {Q(client), full, full, full, full, full})
            .numRowsAffected() > 0)
      return true;
    Rows q = c.Run(QString("SELECT tokens + (%1 - stamp) * CAST(? AS DOUBLE PRECISION) / 60 FROM post_limits"
                                " WHERE client = ?").arg(kNow),
                        {full, Q(client)});
    const double tokens = q.next() ? q.real(0) : 0;
    retry_after = std::max(1, int(std::ceil((1 - tokens) * 60 / per_minute)));
    return false;
  });
}

}  // namespace k5::board
