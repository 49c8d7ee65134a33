#pragma once
// Reading the prefs table straight from the bytes of a database file and its write-ahead log, for
// the times SQLite itself refuses the file (a damaged header, a zeroed or garbled page, a log that
// no longer matches). Every table-leaf page that is not on the free list is parsed on its own, so
// one bad page loses only the rows it held; pages the log holds in a committed frame replace the
// file's copies. Rows are accepted only in the table's shape: a text key and one int or text value.

#include <map>
#include <string>
#include <string_view>

#include "platform/store/store.h"

namespace tv {

std::map<std::string, KeyValues::Value> ScanPrefsPages(std::string_view db, std::string_view wal);

// The state of a write-ahead log as SQLite will read it.
struct WalCheck {
  bool present = false;     // a log with at least a header
  bool headerOk = false;    // its header is intact (else SQLite ignores the whole log)
  int frames = 0;           // frames of the current log generation in the file
  int validFrames = 0;      // frames SQLite will use (checksums intact, up to the last commit)
  int lostFrames = 0;       // frames of this generation after a damaged one: writes SQLite drops
};
WalCheck CheckWal(std::string_view wal);

}  // namespace tv
