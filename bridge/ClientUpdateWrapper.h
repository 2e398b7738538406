// Checks for a newer client and starts the updater.
#pragma once

#include <string>

class ClientUpdateWrapper {
 public:
  ClientUpdateWrapper();
  ~ClientUpdateWrapper();

  // Blocks until the update server has answered.
  void CheckUpdate(bool isTest, std::string homeUrl, bool checkOnly);

  // Window handle of the main browser's view, or null.
  void* m_parentView;
};
