// The plug-in's module: one per plug-in process.
#ifndef PLUGIN_MEDIAPLAYERMODULE_H_
#define PLUGIN_MEDIAPLAYERMODULE_H_

#include <map>
#include <string>

#include "ppapi/cpp/module.h"

struct IDInfo {
  std::string user_number;
  bool is_self = false;
};

// Playbacks that ended without "playAVClose", by embed id.
extern std::map<std::string, IDInfo> IDKeeper;

extern const char kPlayAVCommand[];
extern const char kPlayAVCloseCommand[];
extern const char kPlayerCreated[];
extern const char kPlayAVCompleteNotify[];
extern const char kPlayFirstFrameNotify[];

class MediaPlayerModule : public pp::Module {
 public:
  MediaPlayerModule();
  ~MediaPlayerModule() override;
  pp::Instance* CreateInstance(PP_Instance instance) override;
};

// ~/Library/Application Support/a/b/
std::string GetApplicationDataDir(const std::string& a, const std::string& b);
std::string GetApplicationFileName();
// Removes the entries of folder older than max_age_us; the age counts from
// the earlier of the entry's change and modification times.
void RemoveOldEntries(const std::string& folder, int64_t max_age_us);
int CreatDir(const char* path);
unsigned long GetTID();

#endif  // PLUGIN_MEDIAPLAYERMODULE_H_
