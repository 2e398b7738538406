// Static helpers of start-up: bundle and user paths, the language file, the
// two command-line flags, the OS version, the switcher move and log set-up.
#pragma once

#include <ctime>
#include <string>

extern bool g_IsAdmin;
extern bool g_IsTest;

class Utility {
 public:
  // The ".app" bundle holding the running executable (its path without the
  // last three components). False, `out` untouched, when there is none.
  static bool getAppPath(std::string& out);
  // The same rule applied to any executable path.
  static bool BundlePathOf(const std::string& executable_path, std::string& out);

  // Each byte becomes one wide character (taken as signed); ASCII only.
  static void sTows(std::string& in, std::wstring& out);

  // Creates ~/Library/<CacheName>/cache (mode 0700); empty on failure.
  static std::string CreateCachePath();
  // Creates ~/Library/Application Support/<CacheName>/log (mode 0700).
  static bool GetLogPath(std::string& out);

  // Path of the per-product language file; creates nothing.
  static bool getLangConfigPath(std::string& out);
  // Reads the language file, or creates it from the preferred languages
  // when it is missing. An unreadable file leaves `lang` as passed.
  static void getLangConfig(std::string& lang, std::string shortName);
  // "AppName" without its last four characters (shorter names whole).
  static std::string ProductShortName(const std::string& app_name);

  // Deletes old logs and points the loggers at a new dated file. False
  // when there is no log folder.
  static bool ConfigLog();

  // Moves a delivered Contents/Frameworks/Plessor.app to Contents/.
  static void ProcessUpgrade();
  static void ProcessUpgrade(const std::string& bundle);

  static void ParserCommandLine(std::string commandLine);
  static bool IsAdmin();
  static bool IsTest();

  // The OS product version with "_" for "."; empty when unknown.
  static std::string getOSVersion();
};

// Deletes the files of `folder` last modified more than 15 days before now
// (or before `now`). Sub-directories stay; links are not followed.
void ClearLogFiles(std::string folder);
void ClearLogFiles(const std::string& folder, time_t now);
