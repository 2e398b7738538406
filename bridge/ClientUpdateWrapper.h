// Checks the update server for a newer client, reports the result to the
// page when a callback is attached, and starts the separate updater with
// the download data; a watch then tells when the updater has gone.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSGeometry.h"

namespace client {
class KOVJsNativeWrapper;
}

class ClientUpdateWrapper {
 public:
  // What a running watch reads: its own, so that it never touches a
  // checker that is gone (the updater usually outlives the client, and exit
  // does not wait for the watch).
  struct WatchState {
    // Set, on the UI thread, when the checker goes; under m_StopLock, which
    // the watch holds while it posts its report, so that nothing is posted
    // once the checker (and after it the framework) is gone.
    std::atomic<bool> m_bStopped{false};
    std::mutex m_StopLock;
    std::atomic<bool> m_bRunning{true};
    // Read on the UI thread only, and only while not stopped.
    ClientUpdateWrapper* m_pOwner = nullptr;
  };

  ClientUpdateWrapper();
  ~ClientUpdateWrapper();

  // Runs one check and returns when it has ended. UI thread (or the main
  // thread before the loop runs).
  void CheckUpdate(bool test, std::string pageUrl, bool checkOnly);
  // The check proper, on the check thread.
  void DoCheckInternal();
  // The text between the first "<tag>" and the first "</tag>" when the
  // opening comes first; otherwise empty.
  static void getTextByValue(const std::string& reply, const std::string& tag, std::string& text);
  // 1 when `a` is newer, 2 when `b` is newer, 0 when equal, by the first
  // three dotted numbers.
  static int CompareVer(const char* a, const char* b);
  // Copies the updater out of the bundle and starts the copy. Check thread.
  bool BeginUpdate(const std::string& packageUrl, const std::string& md5, bool forced,
                   const std::string& versionInfo);
  // Whether a process with exactly this short command name runs.
  static bool isProcessRunning(const char* name);

  // The arguments BeginUpdate hands the updater, in order.
  std::vector<std::string> UpdaterArguments(const std::string& packageUrl, const std::string& md5,
                                            bool forced, const std::string& versionInfo) const;

  std::string m_UpdateUrl;
  // Kept from call to call, its "&" rewritten in place by BeginUpdate.
  std::string m_PageUrl;
  bool m_bCheckOnly;
  bool m_bPromptBeforeUpdate;
  bool m_bPromptNoUpdate;
  // Hears the check's results; null: nothing is reported.
  client::KOVJsNativeWrapper* m_pCallback;
  // The view whose window's frame the updater gets, or null.
  void* m_pParentView;
  // The running watch, or null.
  std::shared_ptr<WatchState> m_hWatchThread;

 private:
  static void updateThread(ClientUpdateWrapper* checker);
  static void CheckUpdaterProcessThread(std::shared_ptr<WatchState> watch);
  // UI thread: the watch has seen the updater go.
  static void ReportWatchEnd(const std::shared_ptr<WatchState>& watch);
  static void StopWatch(WatchState& watch);

  // The parent window's frame, read on the calling thread before the check
  // thread starts (window state belongs to the main thread).
  NSRect m_ParentFrame;
};
