// The product values a page sees come from the helper bundle's own
// configuration: a copy of a probe program runs inside a bundle per case.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gtest/gtest.h"

namespace {

// Builds a throwaway application bundle around a copy of the probe, runs it and returns its last
// output line. If the setup command fails it returns "setup failed", which matches no expected
// value.
std::string RunProbeWithConfig(const std::string& config_body, bool write_config = true) {
  char pattern[] = "/tmp/vantir-probe-XXXXXX";
  const std::string root = mkdtemp(pattern);
  const std::string bundle = root + "/Probe Helper.app";
  const std::string macos = bundle + "/Contents/MacOS";
  const std::string resources = bundle + "/Contents/Resources";
  // The single quotes are needed because the bundle name contains a space. The probe goes into
  // Contents/MacOS so that it runs as that bundle's program.
  const std::string commands = "mkdir -p '" + macos + "' '" + resources + "' '" + root +
                               "/home' && cp '" RENDERER_VALUES_PROBE "' '" + macos + "/probe'";
  if (std::system(commands.c_str()) != 0) return "setup failed";
  // False leaves the file out altogether, which is a different case from a configuration with an
  // empty body.
  if (write_config) {
    std::ofstream(resources + "/ProductConfig.xml")
        << "<?xml version=\"1.0\"?><ProductConfig>" << config_body << "</ProductConfig>";
  }
  const std::string run = "HOME='" + root + "/home' '" + macos + "/probe'";
  FILE* pipe = popen(run.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof(buffer), pipe)) out += buffer;
  if (pipe) pclose(pipe);
  std::system(("rm -rf '" + root + "'").c_str());
  // The last line is the probe's; a missing file prints its own message first.
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Trailing newlines are already gone, otherwise this would find the final one and return an
  // empty string. For example "message\n[1]\n" is first cut to "message\n[1]" and then to "[1]".
  const std::size_t newline = out.rfind('\n');
  return newline == std::string::npos ? out : out.substr(newline + 1);
}

TEST(RendererValuesTest, GrayReleaseFollowsTheExactId) {
  struct Case {
    const char* id_element;
    const char* expected;
  };
  // The third value is false for exactly "3" and "4". A leading zero, a trailing space, "34", an
  // empty element and no element all give true, so the ID is compared as text and not as a number.
  const Case cases[] = {
      {"<ID>3</ID>", "[\"2.0\",\"2\",false]"},   {"<ID>4</ID>", "[\"2.0\",\"2\",false]"},
      {"<ID>03</ID>", "[\"2.0\",\"2\",true]"},   {"<ID>4 </ID>", "[\"2.0\",\"2\",true]"},
      {"<ID>34</ID>", "[\"2.0\",\"2\",true]"},   {"<ID></ID>", "[\"2.0\",\"2\",true]"},
      {"", "[\"2.0\",\"2\",true]"},               {"<ID>1</ID>", "[\"2.0\",\"2\",true]"},
  };
  for (const Case& c : cases) {
    const std::string config =
        std::string("<Version>2.0</Version><ShowVersion>2</ShowVersion>") + c.id_element;
    EXPECT_EQ(c.expected, RunProbeWithConfig(config)) << c.id_element;
  }
}

TEST(RendererValuesTest, WithoutAConfigurationTheVersionsAreEmpty) {
  // Both versions become empty strings, while the third value is true, just as for a configuration
  // without an ID.
  EXPECT_EQ("[\"\",\"\",true]", RunProbeWithConfig("", false));
}

}  // namespace
