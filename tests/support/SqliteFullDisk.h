#pragma once
// A full disk for SQLite, for fault tests: a wrapper of SQLite's default
// file system under which every write to a file whose path contains a given
// text fails with SQLITE_FULL while the disk is "full" (reads still work).
// Install() makes it the default for connections opened from then on (a
// Player created afterwards); it stays for the life of the process. Any
// thread.
#include <string>

namespace testsupport {

class SqliteFullDisk {
public:
    static void Install();
    // Writes to files whose path contains `pathPart` fail from now on; "" ends it.
    static void SetFull(const std::string& pathPart);
};

}  // namespace testsupport
