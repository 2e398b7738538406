// The journal of received calls, in memory and in the file that
// RZT_JOURNAL_FILE names; and the library as the program loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FakeEngineCallback.h"
#include "RZTInterface.h"
#include "RZTJournal.h"

namespace {

using rzt_test::FakeEngineCallback;

// Every journalled operation once, with awkward values where they matter.
void DriveEveryOperation(RZTInterface* engine, int* view) {
  engine->Start();
  engine->SetDefaultUrl("http://127.0.0.1:18080/");
  engine->SetStartupFlag(L"IsAdmin");
  // Empty and null both have to leave just the operation's name in the journal, without a trailing
  // space.
  engine->SetStartupFlag(L"");
  engine->SetStartupFlag(nullptr);
  engine->SetOption(32);
  engine->OnCefReady();
  // `silent:` keeps the engine from answering, so the fake's list of answers stays empty. The line
  // break must be written as a backslash and an n, so that one call stays one journal line.
  engine->HandleQuery("silent:line\nbreak", 4);
  engine->SetWindowHandle(view);
  engine->SetWindowHandle(nullptr);
  engine->OnWindowMinimized(true);
  const int16_t samples[960] = {};
  engine->PushAudio(samples, 960, 48000, 2, 3, false);
  // No data and a stopped stream together: the line must show samples=0, stopped=1 and the extra
  // data=null.
  engine->PushAudio(nullptr, 0, 48000, 2, 3, true);
  engine->OnCommandDone("SetCefWindowState");
  engine->OnCommandDone(nullptr);
  engine->SetDefaultUrl(nullptr);
}

// The journal of one engine's life: the lines between Create and Destroy follow
// DriveEveryOperation call by call, so a change there needs the same change here.
std::vector<std::string> ExpectedLines(const std::string& cache, int* view) {
  char pointer[32];
  // The address differs from run to run, so it is formatted here instead of being a fixed text.
  std::snprintf(pointer, sizeof(pointer), "%p", static_cast<void*>(view));
  return {"Create " + cache,
          "Start",
          "SetDefaultUrl http://127.0.0.1:18080/",
          "SetStartupFlag IsAdmin",
          "SetStartupFlag",
          "SetStartupFlag",
          "SetOption 32",
          "OnCefReady",
          "HandleQuery 4 silent:line\\nbreak",
          std::string("SetWindowHandle ") + pointer,
          "SetWindowHandle null",
          "OnWindowMinimized 1",
          "PushAudio stream=3 samples=960 rate=48000 channels=2 stopped=0",
          "PushAudio stream=3 samples=0 rate=48000 channels=2 stopped=1 data=null",
          "OnCommandDone SetCefWindowState",
          "OnCommandDone",
          "SetDefaultUrl",
          "Destroy"};
}

TEST(JournalTest, RecordsEveryCallInOrder) {
  // The journal in memory outlives a single engine, so lines from earlier engines are removed
  // first.
  rzt::testing::ClearJournal();
  FakeEngineCallback fake;
  int view = 0;
  RZTInterface* engine = RZTInterface::Create(&fake, "Vantir");
  DriveEveryOperation(engine, &view);
  // Comes before the comparison because the last expected line is the one for Destroy.
  RZTInterface::Destroy(engine);

  EXPECT_EQ(ExpectedLines("Vantir", &view), rzt::testing::JournalLines());
  EXPECT_TRUE(fake.Calls().empty()) << "journalled operations call nothing back";
  EXPECT_TRUE(fake.Answers().empty());

  rzt::testing::ClearJournal();
  EXPECT_TRUE(rzt::testing::JournalLines().empty());
}

// The shared library as the program links it: only the two entry functions
// are visible, it works on its own, and it appends its journal to the file.
TEST(LibraryTest, ExportsTheEntriesAndWritesTheJournalFile) {
  // RTLD_NOW resolves the library's functions at load time, so a missing dependency fails here and
  // not in a later call. RTLD_LOCAL keeps its symbols out of the global lookup.
  void* library = dlopen(RZT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  using CreateFn = RZTInterface* (*)(void*, const char*);
  using DestroyFn = void (*)(RZTInterface*&);
  // The mangled names include the parameter types, so changing a signature makes the lookup return
  // null.
  auto create = reinterpret_cast<CreateFn>(dlsym(library, "_ZN12RZTInterface6CreateEPvPKc"));
  auto destroy = reinterpret_cast<DestroyFn>(dlsym(library, "_ZN12RZTInterface7DestroyERPS_"));
  ASSERT_NE(nullptr, create);
  ASSERT_NE(nullptr, destroy);
  // These internal functions must not be found, or the library would export more than its entry
  // functions.
  EXPECT_EQ(nullptr, dlsym(library, "_ZN3rzt7Journal8InstanceEv"));
  EXPECT_EQ(nullptr, dlsym(library, "_ZN3rzt14CallOperations3RunERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERNS_12CallbackLinkE"));

  char dir_template[] = "/tmp/rzt-journal-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string path = std::string(dir_template) + "/journal.txt";
  {
    // An existing line shows that the journal is appended and does not replace the file.
    std::ofstream earlier(path);
    earlier << "from an earlier run\n";
  }
  // Set before `create`, because the Create line already has to reach the file.
  setenv("RZT_JOURNAL_FILE", path.c_str(), 1);

  FakeEngineCallback fake;
  int view = 0;
  RZTInterface* engine = create(&fake, "FileCache");
  ASSERT_NE(nullptr, engine);
  engine->HandleQuery("echo:through the library", 1);
  ASSERT_TRUE(fake.WaitForAnswer(1));
  DriveEveryOperation(engine, &view);
  destroy(engine);
  unsetenv("RZT_JOURNAL_FILE");
  EXPECT_EQ(nullptr, engine);
  EXPECT_EQ(std::vector<std::string>{"through the library"}, fake.AnswersFor(1));

  std::vector<std::string> expected = ExpectedLines("FileCache", &view);
  // The order matters: the query goes in behind Create at index 1, and only then does the earlier
  // line move everything down by one. The result begins with the earlier line, Create, HandleQuery
  // 1 and Start.
  expected.insert(expected.begin() + 1, "HandleQuery 1 echo:through the library");
  expected.insert(expected.begin(), "from an earlier run");
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_EQ(expected, lines);

  // The file goes first, since rmdir removes only an empty folder.
  unlink(path.c_str());
  rmdir(dir_template);
  dlclose(library);
}

}  // namespace
