// Every bound the board keeps, in one place: what a request may carry, how much
// a page shows, and how much work one answer may cost the server.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k5::board {

// ---- Requests ----
inline constexpr size_t kMaxBody = 256 * 1024;      // bytes of a POST body
inline constexpr size_t kMaxFilterBytes = 400;      // ?q= longer than this is ignored
inline constexpr int64_t kMaxPageNumber = 1000000;  // ?page= beyond this reads as 1
inline constexpr size_t kMaxRankKeyText = 64;       // ?after= and ?before= ("TOTAL,ID")
inline constexpr size_t kShownBadNumber = 40;       // bytes of a wrong post number quoted back

// ---- Pages ----
inline constexpr int kPageSize = 50;  // rows of a ranking, CPU or newest page
// Pages linked (and a search or another figure's order read) by their number;
// beyond, "next" and "previous" carry a RankKey.
inline constexpr int64_t kNumberedPages = 10;
inline constexpr size_t kMaxCompared = 4;  // posts side by side on /compare
inline constexpr int kFeedEntries = 20;    // posts in the Atom feed

// ---- Search ----
inline constexpr int kMinFilter = 3;          // characters; a search needs three
inline constexpr int kExactCountUpTo = 2000;  // matches counted; beyond: "at least" this many
// Rows of the ranking a search with more matches than that reads for one page,
// so that a text whose posts all rank last costs no more than a common one.
inline constexpr int kSearchRowsExamined = 20000;

// ---- Costly answers ----
inline constexpr int kExportsAtOnce = 2;    // CSV exports streamed at once (each reads a whole view)
inline constexpr int kExportRows = 1000;    // rows an export reads at a time
inline constexpr int kMediansSeconds = 60;  // the board's medians are taken again after this
// Medians: exact up to this many posts; beyond, estimated from a sample this large.
inline constexpr int64_t kExactMediansUpTo = 20000;
inline constexpr int kMedianSample = 2001;

// ---- Posting and deleting ----
inline constexpr size_t kWriteBatch = 1000;  // posts committed in one transaction at most
inline constexpr int kReconnectTries = 60;   // PostgreSQL gone: tries, 250 ms apart
// Delete-key tries per window of an hour: per client (IPv6: per /64), and per
// post for all clients together (a guesser with many addresses).
inline constexpr int kDeleteWindow = 3600;  // seconds; never lengthened by more tries
inline constexpr int kDeleteTriesPerClient = 5;
inline constexpr int kDeleteTriesPerPost = 50;

// ---- Processors ----
// A processor's medians are taken again, when its posts changed, at most this
// often, at most this many processors at a time (the rest wait for the next).
inline constexpr int kProcessorsSeconds = 60;
inline constexpr int kProcessorRefreshGroups = 200;
inline constexpr size_t kHistogramsKept = 256;  // processors whose histogram is kept as long

}  // namespace k5::board
