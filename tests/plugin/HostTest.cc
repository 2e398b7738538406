// The plug-in host's own behaviour: finding and loading plug-ins, page
// values, and the test hooks' formats.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "PluginFixture.h"
#include "host/HostTesting.h"
#include "host/VarJson.h"
#include "ppapi/cpp/var_dictionary.h"

// Tests the plug-in host apart from drawing: finding the object in a bundle, loading it, turning
// page values into JSON and back, and the hooks that change or fail image creation. The plain
// tests work on hosts and conversion functions directly, while the fixture tests play a tile from
// start to first frame. The last two start the producer program as a separate process, once to
// feed a tile and once per set of bad arguments, and judge it by its exit status.
extern char** environ;

namespace plugin_test {
namespace {

const char kBundle[] = VANTIR_BUNDLE_DIR "/Contents/Frameworks/plugins/Vidorra.plugin";

TEST(PluginHostPathTest, BundleFoldersLeadToTheirObject) {
  // The object is named after the folder without its ending, so Vidorra.plugin leads to
  // Contents/MacOS/Vidorra. This needs the built bundle on disk, because a path that is not a
  // folder comes back unchanged.
  EXPECT_EQ(ppapi_host::PluginHost::BinaryPath(kBundle),
            std::string(kBundle) + "/Contents/MacOS/Vidorra");
  EXPECT_EQ(ppapi_host::PluginHost::BinaryPath(std::string(kBundle) + "/"),
            std::string(kBundle) + "/Contents/MacOS/Vidorra");
  // Not a folder: taken as the object itself.
  EXPECT_EQ(ppapi_host::PluginHost::BinaryPath("/nowhere/X.plugin"), "/nowhere/X.plugin");
  EXPECT_EQ(ppapi_host::PluginHost::BinaryPath("/lib/x.so"), "/lib/x.so");
}

TEST(PluginHostLoadTest, FailuresAreReportedAndLeaveTheHostFree) {
  // A writable array, since mkdtemp replaces the X characters in place. HOME is set before any
  // load so that files put under the home folder land in a throwaway one.
  char home[] = "/tmp/vidorra-home-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  setenv("HOME", home, 1);
  {
    // The inner block destroys all the hosts before the folder is removed.
    ppapi_host::PluginHost host;
    std::string error;
    EXPECT_FALSE(host.Load("/nowhere/Missing.plugin", &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
    // A library without the entry points.
    EXPECT_FALSE(host.Load("libc.so.6", &error));
    // 0 is the id that stands for failure. Here nothing has been loaded to make an instance from.
    EXPECT_EQ(host.CreateInstance({{"id", "x"}}), 0);

    // The process's plug-in state has one owner at a time.
    ppapi_host::PluginHost first;
    // Succeeds only if the two failed loads above did not keep the single ownership.
    ASSERT_TRUE(first.Load(kBundle, &error)) << error;
    ppapi_host::PluginHost second;
    EXPECT_FALSE(second.Load(kBundle, &error));
    // No instance has this id, and the calls report that by returning false.
    EXPECT_FALSE(first.PostMessage(12345, "{}"));
    EXPECT_FALSE(first.ChangeView(12345, 10, 10));
  }
  EXPECT_EQ(std::system(("rm -rf '" + std::string(home) + "'").c_str()), 0);
}

TEST(VarJsonTest, PageValuesRoundTrip) {
  struct Case {
    const char* json;
    const char* back;
  };
  // Objects come back with their keys sorted, so b, a returns as a, b. 4294967296 is 2^32, and as
  // a double it is written with a decimal point.
  const Case cases[] = {
      {"{\"b\":true,\"a\":[1,2.5,\"x\",null]}", "{\"a\":[1,2.5,\"x\",null],\"b\":true}"},
      {"-7", "-7"},
      {"4294967296", "4294967296.0"},  // past int32: a double
      {"\"t\"", "\"t\""},
  };
  for (const Case& c : cases) {
    pp::Var var;
    ASSERT_TRUE(ppapi_host::VarFromJson(c.json, &var)) << c.json;
    EXPECT_EQ(ppapi_host::VarToJson(var), c.back);
  }
  pp::Var var;
  EXPECT_FALSE(ppapi_host::VarFromJson("{\"open\":", &var));
  pp::VarDictionary dictionary;
  dictionary.Set("n", 1.9);
  EXPECT_EQ(pp::VarDictionary(dictionary).Get("n").AsInt(), 1);
  // Conversion cuts towards zero: -1.9 gives -1, where rounding down would give -2.
  EXPECT_EQ(pp::Var(-1.9).AsInt(), -1);
}

class HostHookTest : public PluginHostTest {
 protected:
  // The hooks are not tied to one host object, so a setting left behind would reach the next test.
  // They are reset even when the test failed.
  void TearDown() override {
    ppapi_host::testing::SetNativeFormatRgba(false);
    ppapi_host::testing::FailNextImages(0);
    PluginHostTest::TearDown();
  }
};

TEST_F(HostHookTest, RgbaNativeFormatDrawsTheSameImage) {
  // Set before the tile exists, so that no image is made in the other order.
  ppapi_host::testing::SetNativeFormatRgba(true);
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, 40, 24);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  frame_producer::FrameProducer producer(user);
  ASSERT_TRUE(producer.Open(nullptr));
  ASSERT_TRUE(producer.WaitForMutex(kTimeoutMs));
  const frame_producer::I420Frame frame = frame_producer::MakeTestFrame(32, 24, 2);
  ASSERT_TRUE(producer.WriteFrame(frame));
  ASSERT_TRUE(Expect(tile, "playFirstFrameNotify"));
  ppapi_host::FlushedImage image;
  ASSERT_TRUE(host_.LastFlushedImage(tile, &image));
  // Reported as B, G, R, A whatever the native order.
  EXPECT_EQ(DescribeDifference(image.pixels, ExpectedView(frame, 40, 24, {4, 0, 32, 24, 0, 0, 0, 0}),
                               40),
            "");
}

TEST_F(HostHookTest, FrameWithoutImageMemoryIsDroppedAndPlaybackGoesOn) {
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, 16, 16);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  frame_producer::FrameProducer producer(user);
  ASSERT_TRUE(producer.Open(nullptr));
  ASSERT_TRUE(producer.WaitForMutex(kTimeoutMs));
  // Set just before the only write. The notice and the flush must still come, without the producer
  // sending the frame again.
  ppapi_host::testing::FailNextImages(5);
  ASSERT_TRUE(producer.WriteFrame(frame_producer::MakeTestFrame(16, 16, 0)));
  ASSERT_TRUE(Expect(tile, "playFirstFrameNotify"));
  EXPECT_GE(Flushes(tile), 1u);
}

TEST_F(PluginHostTest, ProducerProgramFeedsAPlayingTile) {
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, 32, 18);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  const std::string program = VANTIR_BUILD_DIR "/tools/frame_producer/frame_producer";
  // 100000 frames at 60 a second last almost 28 minutes, so the program is still running when the
  // test stops it. posix_spawn takes non-const pointers, hence the cast below.
  const char* const argv[] = {program.c_str(), "--user", user.c_str(), "--width", "64",
                              "--height", "36", "--fps", "60", "--frames", "100000", nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                        environ),
            0);
  PlayAV(tile, user);
  EXPECT_TRUE(ExpectPlayAnswer(tile, true));
  EXPECT_TRUE(Expect(tile, "playFirstFrameNotify"));
  // The frames move.
  ppapi_host::FlushedImage first;
  ppapi_host::FlushedImage later;
  ASSERT_TRUE(host_.LastFlushedImage(tile, &first));
  EXPECT_TRUE(WaitUntil([&] {
    return host_.LastFlushedImage(tile, &later) && later.pixels != first.pixels;
  }));
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WIFEXITED is false for a process killed by the signal itself, so the program has to catch
  // SIGTERM and exit with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProducerProgramTest, RefusesBadArguments) {
  const std::string program = VANTIR_BUILD_DIR "/tools/frame_producer/frame_producer";
  // The rows with u1 have an acceptable user, so the refusal must come from the argument that
  // follows.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--user", "a/b"},
      {"--user", ""},
      {"--user", "u1", "--width", "0"},
      {"--user", "u1", "--fps", "x"},
      {"--user", "u1", "--height"},
      {"--user", "u1", "--colour", "red"},
  };
  for (const auto& args : cases) {
    // The pointers borrow from program and args, which both outlive the spawn. The list must end
    // with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's error output to /dev/null to keep the expected complaints out of the test
    // log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Status 2 means refused arguments. A program that could not be run would give a spawn error
    // or 127, so it cannot pass for a refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args.size();
  }
}

}  // namespace
}  // namespace plugin_test
