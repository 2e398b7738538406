// The plug-in pieces that need no process: the registration switch, the
// origin the policy is told, the instance table of the plug-in process, the
// channel messages and the restart limit of dead plug-in processes.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "framework/plugin/PluginInstances.h"
#include "framework/plugin/PluginMessages.h"
#include "framework/plugin/PluginRegistration.h"
#include "framework/plugin/PluginRestartLimit.h"
#include "gtest/gtest.h"
#include "plugin/EmbedOrigin.h"

namespace cef_framework {
namespace {

// In the switch value, commas separate the plug-ins and semicolons the fields of one: first the
// path, then one or more types. Spaces around a field are dropped, types match in any case, and a
// type nobody registered gives an empty path.
TEST(PluginRegistryTest, FindsThePathOfAMimeType) {
  struct Case {
    const char* switch_value;
    const char* mime;
    const char* path;
  };
  const Case cases[] = {
      {"a.plugin;application/x-a", "application/x-a", "a.plugin"},
      {"a.plugin;application/x-a", "Application/X-A", "a.plugin"},
      {"a.plugin;application/x-a,b.so;application/x-b", "application/x-b", "b.so"},
      {" a.plugin ; application/x-a ", "application/x-a", "a.plugin"},
      {"a.plugin;application/x-a;application/x-c", "application/x-c", "a.plugin"},
      // The first registration of a type wins.
      {"a.plugin;application/x-a,b.so;application/x-a", "application/x-a", "a.plugin"},
      {"a.plugin;application/x-a", "application/x-b", ""},
      {"a.plugin;application/x-a", "", ""},
      // Entries without a type or a path register nothing.
      {"a.plugin", "a.plugin", ""},
      {";application/x-a", "application/x-a", ""},
      {"", "application/x-a", ""},
  };
  for (const Case& c : cases) {
    const PluginRegistry registry(PluginRegistry::Parse(c.switch_value));
    EXPECT_EQ(registry.PathFor(c.mime), c.path) << c.switch_value << " / " << c.mime;
  }
  // The comma splits this into a path without a type and a type without a path, so neither half
  // registers anything.
  EXPECT_TRUE(PluginRegistry(PluginRegistry::Parse("a.plugin,;x")).empty());
}

// The name is the last path component without its last extension. A trailing slash is ignored,
// only ".so" goes from "libecho.1.so", and a leading dot does not start an extension, so ".hidden"
// stays whole.
TEST(PluginRegistryTest, NamesAPluginAfterItsFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"Vantir.app/Contents/Frameworks/plugins/Vidorra.plugin;application/x-a", "Vidorra"},
      {"/opt/p/Vidorra.plugin/;application/x-a", "Vidorra"},
      {"/lib/libecho.1.so;application/x-a", "libecho.1"},
      {"/lib/.hidden;application/x-a", ".hidden"},
      {"echo;application/x-a", "echo"},
  };
  for (const auto& c : cases) {
    const PluginRegistry registry(PluginRegistry::Parse(c.first));
    ASSERT_EQ(registry.entries().size(), 1u) << c.first;
    EXPECT_EQ(registry.entries()[0].name, c.second) << c.first;
  }
}

TEST(EmbedOriginTest, ThePagesOriginIsItsSchemeHostAndPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://room.example.com/class/1?token=x#top", "https://room.example.com/"},
      {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080/"},
      {"https://room.example.com:443/", "https://room.example.com/"},
      {"http://host:443/", "http://host:443/"},
      {"http://[::1]:9000/x", "http://[::1]:9000/"},
      {"http://tests/plugin_info", "http://tests/"},
      {"chrome-extension://abcdef/popup.html", "chrome-extension://abcdef/"},
      {"file:///tmp/page.html", "file:///"},
      {"about:blank", ""},
      {"data:text/html,<embed>", ""},
      {"not a url", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cef_webkit::EmbedOrigin::Of(c.first), c.second) << c.first;
  // A null address is accepted and treated like an empty one.
  EXPECT_EQ(cef_webkit::EmbedOrigin::Of(nullptr), "");
}

// Records what the table sends out, as pairs of the embed's key and the message, so a test can
// compare both the addressee and the order.
class PluginInstancesTest : public ::testing::Test {
 protected:
  PluginInstances instances_{
      [this](int64_t key, const std::string& json) { sent_.emplace_back(key, json); }};
  std::vector<std::pair<int64_t, std::string>> sent_;
};

// An instance can post from its Init, before the table knows which key it belongs to. Messages of
// instance 7 are held until Created ties it to key 100, then sent in the order they were posted;
// later ones go straight through.
TEST_F(PluginInstancesTest, MessagesPostedDuringCreationFollowIt) {
  instances_.OnInstanceMessage(7, "\"first\"");
  instances_.OnInstanceMessage(7, "\"second\"");
  EXPECT_TRUE(sent_.empty());
  instances_.Created(100, 7);
  instances_.OnInstanceMessage(7, "\"third\"");
  const std::vector<std::pair<int64_t, std::string>> expected = {
      {100, "\"first\""}, {100, "\"second\""}, {100, "\"third\""}};
  EXPECT_EQ(sent_, expected);
  EXPECT_EQ(instances_.InstanceFor(100), 7);
}

TEST_F(PluginInstancesTest, FailedOrRemovedInstancesSendNothing) {
  instances_.OnInstanceMessage(3, "\"from a failed Init\"");
  // Instance 0 means that the creation failed. Created drops what is being held at that point, so
  // the next creation, key 2 with instance 4, starts with nothing waiting.
  instances_.Created(1, 0);
  instances_.Created(2, 4);
  // What the failed creation left does not leak into the next one.
  EXPECT_TRUE(sent_.empty());
  // Remove hands back the instance the key had and forgets it, so a second call for the same key
  // gives 0.
  EXPECT_EQ(instances_.Remove(2), 4);
  EXPECT_EQ(instances_.Remove(2), 0);
  EXPECT_EQ(instances_.InstanceFor(1), 0);
  EXPECT_TRUE(instances_.All().empty());
}

// Attributes are a list of pairs, not a map: "b" comes before "a" and has to stay there, since the
// plug-in gets them in the page's order.
TEST(PluginMessagesTest, CreateKeepsTheAttributeOrderAndRefusesTruncation) {
  PluginCreateMessage create;
  create.key = 9;
  create.browser_id = 2;
  create.element_id = "tile1001";
  create.mime = "application/x-a";
  create.attributes = {{"id", "tile1001"}, {"type", "application/x-a"}, {"b", ""}, {"a", "1"}};
  create.width = 640;
  create.height = 360;
  create.url = "http://host/movie";
  create.main_frame = true;
  create.top_origin = "http://host/";
  const std::string payload = EncodePluginPayload(create);
  PluginCreateMessage read;
  ASSERT_TRUE(DecodePluginPayload(payload, &read));
  EXPECT_EQ(read.key, 9);
  EXPECT_EQ(read.browser_id, 2);
  EXPECT_EQ(read.element_id, "tile1001");
  EXPECT_EQ(read.attributes, create.attributes);
  EXPECT_EQ(read.width, 640);
  EXPECT_EQ(read.height, 360);
  EXPECT_EQ(read.url, create.url);
  EXPECT_TRUE(read.main_frame);
  EXPECT_EQ(read.top_origin, create.top_origin);
  // Cuts one byte from the end, then to 12 bytes, then to nothing. Each must fail cleanly instead
  // of giving a message with some fields missing.
  for (size_t cut : {payload.size() - 1, size_t{12}, size_t{0}}) {
    EXPECT_FALSE(DecodePluginPayload(payload.substr(0, cut), &read)) << cut;
  }
  // Bytes left over after the last field are refused as well, so a payload must match its message
  // exactly.
  EXPECT_FALSE(DecodePluginPayload(payload + "x", &read));
}

// An image is accepted when its bytes equal width x height x 4, so 2 x 3 needs 24, and both 23 and
// 25 fail. Two negative sides also multiply to 24, so the signs need a check of their own. 65536 x
// 65536 x 4 would wrap to 0 in 32 bits and so match an empty image.
TEST(PluginMessagesTest, ImagesAndBoxesMustDescribeThemselves) {
  struct Case {
    int32_t width;
    int32_t height;
    size_t pixel_bytes;
    bool accepted;
  };
  // The pixels are exactly the image the sizes name; a renderer's box has
  // no negative size.
  const Case cases[] = {
      {2, 3, 24, true}, {0, 0, 0, true}, {2, 3, 23, false}, {2, 3, 25, false},
      {-2, -3, 24, false}, {65536, 65536, 0, false},
  };
  for (const Case& c : cases) {
    PluginFlushedMessage image;
    image.key = 4;
    image.width = c.width;
    image.height = c.height;
    image.flushes = 7;
    image.pixels.assign(c.pixel_bytes, '\x7f');
    PluginFlushedMessage read;
    EXPECT_EQ(DecodePluginPayload(EncodePluginPayload(image), &read), c.accepted)
        << c.width << " x " << c.height << ", " << c.pixel_bytes;

    PluginBoxMessage box;
    box.key = 4;
    // Only the size has to be non-negative. The position may be negative, as it is for an element
    // scrolled partly out of view.
    box.x = -c.width;
    box.y = -c.height;
    box.width = c.width;
    box.height = c.height;
    box.zoom = 1.5;
    box.visible = true;
    PluginBoxMessage read_box;
    const bool box_accepted = DecodePluginPayload(EncodePluginPayload(box), &read_box);
    // A box carries no pixels, so 65536 x 65536 is accepted here although the image of that size
    // is not.
    EXPECT_EQ(box_accepted, c.width >= 0 && c.height >= 0) << c.width << " x " << c.height;
    if (box_accepted) {
      EXPECT_EQ(read_box.x, -c.width);
      EXPECT_EQ(read_box.zoom, 1.5);
      EXPECT_TRUE(read_box.visible);
    }
  }
  PluginViewMessage view;
  view.key = 1;
  PluginViewMessage read_view;
  // A view without a size is never sent to an instance.
  EXPECT_FALSE(DecodePluginPayload(EncodePluginPayload(view), &read_view));
}

// The window slides. At second 60 the restart of second 0 no longer counts, which leaves those of
// 1 and 2 and room for one more; the next request at 60 finds three again and is refused. At 62
// the restarts of 1 and 2 are gone too.
TEST(PluginRestartLimitTest, ThreeRestartsAMinutePerPlugin) {
  struct Step {
    const char* path;
    int second;
    bool allowed;
  };
  const Step steps[] = {
      {"a.plugin", 0, true},
      {"a.plugin", 1, true},
      {"a.plugin", 2, true},
      // A fourth within the minute, and refusals count for nothing.
      {"a.plugin", 3, false},
      {"a.plugin", 59, false},
      // Other plug-ins have their own count.
      {"b.plugin", 59, true},
      // The first restart has left the window.
      {"a.plugin", 60, true},
      {"a.plugin", 60, false},
      {"a.plugin", 62, true},
      {"a.plugin", 200, true},
  };
  PluginRestartLimit limit;
  // Allow takes the time as an argument, so the steps cover 200 seconds without waiting for them.
  const PluginRestartLimit::Clock::time_point start = PluginRestartLimit::Clock::now();
  for (const Step& step : steps) {
    EXPECT_EQ(limit.Allow(step.path, start + std::chrono::seconds(step.second)), step.allowed)
        << step.path << " at " << step.second << " s";
  }
}

}  // namespace
}  // namespace cef_framework
