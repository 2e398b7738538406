// Hooks of the Foundation stand-in for tests and for the stand-in's own
// drivers (the control socket). Not part of the platform API.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Foundation/NSObjCRuntime.h"

class NSArray;
class NSBundle;
class NSString;

namespace platform {

// What NSBundle::loadNibNamed_owner_topLevelObjects runs; AppKit installs it
// when it loads. Main thread.
using NibLoader =
    std::function<bool(NSBundle* bundle, NSString* name, id owner, NSArray** top_level_objects)>;
void SetNibLoader(NibLoader loader);

// Any thread. Posts a 'GURL' 'GURL' event carrying `url` as its direct
// object to the main loop, where the registered handler receives it.
void DeliverURLEvent(const std::string& url);

// Replaces the preferred languages of this process until reset.
void SetPreferredLanguagesForTesting(const std::vector<std::string>& tags);
void ResetPreferredLanguagesForTesting();

// "zh_CN.UTF-8" -> "zh-Hans-CN", "de_DE@euro" -> "de-DE", "C" -> "".
std::string LanguageTagForLocale(const std::string& locale);
// The list as the environment gives it now (ignores the testing override).
std::vector<std::string> PreferredLanguagesFromEnvironment();

// The executable the main bundle is found from in place of the running one:
// a process the engine started for the program (a web process) belongs to
// the program's helper. Before anything reads the main bundle; once.
void OverrideMainExecutablePath(const std::string& path);

// The bundle rule applied to an executable path.
std::string BundlePathForExecutable(const std::string& executable_path);

// Makes sure $HOME/Library and its standard folders exist (mode 0700). Runs
// once when the library loads; callable again.
void EnsureStandardUserFolders();

}  // namespace platform
