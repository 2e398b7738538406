// Where the engine keeps cookies: an SQLite database in the framework's cache
// folder, written by the engine's network process. SQLite gives its journal
// the database's mode, so the database is made 0600 (its folders 0700)
// before the engine opens it. UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace cef_webkit {

class CookieStorage {
 public:
  // The database for `cache_path`.
  static std::string FilePath(const std::string& cache_path);
  // Makes the folders (0700) and the database (0600) under `cache_path`
  // before the engine would make them with the umask's modes; a file that is
  // no database is set aside with a log line. The database, or "" when it
  // cannot be had (cookies then stay in memory).
  static std::string Prepare(const std::string& cache_path);
  // Points `manager` at `file` (from Prepare; "": memory only), which
  // replaces the cookies it held with those saved there. The engine ignores
  // a change to the file it already uses.
  static void Use(WebKitCookieManager* manager, const std::string& file);

 private:
  // mkdir -p with mode 0700 for what it makes.
  static bool MakeFolders(const std::string& path);
  static bool MakePrivateDatabase(const std::string& file);
};

}  // namespace cef_webkit
