// Stand-in for the updater program: appends its arguments as one JSON array
// line to the file DWL_UPDATER_RECORD names, then lives DWL_UPDATER_LIFETIME_MS
// milliseconds (default 0) so that a watch can see it run.
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char* argv[]) {
  const char* record = std::getenv("DWL_UPDATER_RECORD");
  if (record != nullptr && *record != '\0') {
    Json::Value args(Json::arrayValue);
    for (int i = 1; i < argc; ++i) args.append(argv[i]);
    std::ofstream(record, std::ios::app) << Json::FastWriter().write(args);
  }
  const char* lifetime = std::getenv("DWL_UPDATER_LIFETIME_MS");
  const long ms = lifetime ? std::strtol(lifetime, nullptr, 10) : 0;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return 0;
}
