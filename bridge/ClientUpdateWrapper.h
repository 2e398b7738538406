// Checks for a newer client and starts the updater.
#pragma once

#include <string>

namespace client {
class KOVJsNativeWrapper;
}

class ClientUpdateWrapper {
 public:
  ClientUpdateWrapper();
  ~ClientUpdateWrapper();

  // Blocks until the update server has answered.
  void CheckUpdate(bool isTest, std::string homeUrl, bool checkOnly);

  bool m_bCheckOnly;
  bool m_bPromptBeforeUpdate;
  bool m_bPromptNoUpdate;
  // Hears the check's results; null: nothing is reported.
  client::KOVJsNativeWrapper* m_pCallback;
  // Window handle of the main browser's view, or null.
  void* m_pParentView;
};
