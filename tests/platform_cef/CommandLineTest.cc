/*
 * Checks how CefCommandLine turns an argv, a string or later edits into a program name, a switch
 * map and a list of plain arguments. FromArgv builds a line, small helpers read it back into
 * standard containers, and the tests compare those containers whole, so a surplus entry fails just
 * as a wrong one does. A table of parse cases covers the input forms; the single tests after it
 * cover appending, wrapping, resetting, copying and the read-only global line. The calls go into
 * the framework, so the library has to be loaded before a test body runs.
 */
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_command_line.h"

namespace {

typedef std::map<std::string, std::string> Switches;
typedef std::vector<std::string> Words;

// Converts to UTF-8 std::string, so that results compare directly with the byte literals in the
// tables, the escaped Chinese text included.
Words Narrow(const std::vector<CefString>& list) {
  Words words;
  for (const CefString& item : list) words.push_back(item.ToString());
  return words;
}

Words ArgvOf(CefRefPtr<CefCommandLine> line) {
  std::vector<CefString> argv;
  line->GetArgv(argv);
  return Narrow(argv);
}

// The map has one value per name, so a repeated switch shows here as a single entry; ArgvOf is
// where the repeats can be seen.
Switches SwitchesOf(CefRefPtr<CefCommandLine> line) {
  CefCommandLine::SwitchMap map;
  line->GetSwitches(map);
  Switches switches;
  for (const auto& entry : map) switches[entry.first.ToString()] = entry.second.ToString();
  return switches;
}

Words ArgumentsOf(CefRefPtr<CefCommandLine> line) {
  CefCommandLine::ArgumentList arguments;
  line->GetArguments(arguments);
  return Narrow(arguments);
}

// The pointers handed over borrow from words and the array has no closing null, so the count alone
// marks its end. Callers pass temporary lists and read the line afterwards, so the line must not
// depend on these pointers once InitFromArgv has returned.
CefRefPtr<CefCommandLine> FromArgv(const Words& words) {
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return line;
}

// The expected switches hold the final value for each name, while argv holds the input word for
// word.
struct ParseCase {
  const char* name;
  Words argv;
  Switches switches;
  Words arguments;
};

class CommandLineParseTest : public testing::TestWithParam<ParseCase> {};

// A case needs at least one word, because argv[0] is read as the program at the end.
TEST_P(CommandLineParseTest, KeepsEveryElementAndDerivesSwitches) {
  const ParseCase& c = GetParam();
  CefRefPtr<CefCommandLine> line = FromArgv(c.argv);
  EXPECT_EQ(c.argv, ArgvOf(line));
  EXPECT_EQ(c.switches, SwitchesOf(line));
  EXPECT_EQ(c.arguments, ArgumentsOf(line));
  // The yes-or-no answers are derived from the expected containers, so a case cannot state them
  // inconsistently.
  EXPECT_EQ(!c.switches.empty(), line->HasSwitches());
  EXPECT_EQ(!c.arguments.empty(), line->HasArguments());
  for (const auto& entry : c.switches) {
    EXPECT_TRUE(line->HasSwitch(entry.first)) << entry.first;
    EXPECT_EQ(entry.second, line->GetSwitchValue(entry.first).ToString()) << entry.first;
  }
  std::string joined;
  // The expected text is the argv joined by single spaces, with none before the first word:
  // {"prog", "--empty=", "--flag"} gives "prog --empty= --flag".
  for (const std::string& word : c.argv) joined += (joined.empty() ? "" : " ") + word;
  EXPECT_EQ(joined, line->GetCommandLineString().ToString());
  EXPECT_EQ(c.argv[0], line->GetProgram().ToString());
}

const ParseCase kParseCases[] = {
    {"switch_forms",
     {"/app/Vantir", "--a=1", "--b", "-c=3", "plain"},
     {{"a", "1"}, {"b", ""}, {"c", "3"}},
     {"plain"}},
    {"duplicates_kept_last_wins",
     {"prog", "--url=one", "--url=two", "middle", "--url=three"},
     {{"url", "three"}},
     {"middle"}},
    {"value_with_equals", {"prog", "--url=http://h/?a=b&c=d"}, {{"url", "http://h/?a=b&c=d"}}, {}},
    {"empty_values", {"prog", "--empty=", "--flag"}, {{"empty", ""}, {"flag", ""}}, {}},
    {"terminator_ends_switches",
     {"prog", "--a", "--", "--b=1", "-c", "--"},
     {{"a", ""}},
     {"--b=1", "-c", "--"}},
    {"no_name_is_an_argument", {"prog", "-", "--=x", "-=y"}, {}, {"-", "--=x", "-=y"}},
    {"names_are_case_sensitive", {"prog", "--Type=renderer"}, {{"Type", "renderer"}}, {}},
    {"single_dash_login_url",
     {"prog", "-loginurl=http://a/?x=1-amp-y=2-endloginurl"},
     {{"loginurl", "http://a/?x=1-amp-y=2-endloginurl"}},
     {}},
    {"room_launch_argument",
     {"prog", "vantir://urlpath=https%3A%2F%2Fr&token=t&x"},
     {},
     {"vantir://urlpath=https%3A%2F%2Fr&token=t&x"}},
    {"utf8_values", {"prog", "--lang=\xE4\xB8\xAD\xE6\x96\x87"}, {{"lang", "\xE4\xB8\xAD\xE6\x96\x87"}}, {}},
};

// GoogleTest builds test names from these strings, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParseTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CommandLineTest, CaseSensitiveLookupMisses) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog", "--Type=renderer"});
  EXPECT_FALSE(line->HasSwitch("type"));
  EXPECT_EQ("", line->GetSwitchValue("type").ToString());
  // An empty name is looked up like an unknown one and gives an empty value.
  EXPECT_EQ("", line->GetSwitchValue("").ToString());
}

TEST(CommandLineTest, AppendedSwitchesKeepTheirPlaceInTheArgv) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog", "urlpath=x"});
  line->AppendSwitch("no-proxy-server");
  // The value goes in as one argv element although it contains a space.
  line->AppendSwitchWithValue("cache-path", "/tmp/a b");
  line->AppendArgument("tail");
  line->AppendSwitchWithValue("url", "u1");
  line->AppendSwitchWithValue("url", "u=2");
  // Both "url" entries stay in the argv in the order they were added, while the lookup below
  // answers with the later one.
  EXPECT_EQ(Words({"prog", "urlpath=x", "--no-proxy-server", "--cache-path=/tmp/a b", "tail",
                   "--url=u1", "--url=u=2"}),
            ArgvOf(line));
  EXPECT_EQ("u=2", line->GetSwitchValue("url").ToString());
  EXPECT_EQ("/tmp/a b", line->GetSwitchValue("cache-path").ToString());
  // One text, no quoting: a value with a space is not protected.
  EXPECT_EQ("prog urlpath=x --no-proxy-server --cache-path=/tmp/a b tail --url=u1 --url=u=2",
            line->GetCommandLineString().ToString());
  // "tail" follows a switch in the argv but is not taken as that switch's value.
  EXPECT_EQ(Words({"urlpath=x", "tail"}), ArgumentsOf(line));
}

// A switch placed behind "--" would be read as an argument on the next parse, so an append has to
// go in front of it. That keeps the round trip through ArgvOf and FromArgv stable.
TEST(CommandLineTest, AppendedSwitchesStayAheadOfATerminator) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog", "--", "x"});
  line->AppendSwitch("late");
  EXPECT_EQ(Words({"prog", "--late", "--", "x"}), ArgvOf(line));
  EXPECT_TRUE(line->HasSwitch("late"));
  // Re-parsing the argv gives the same line.
  CefRefPtr<CefCommandLine> reparsed = FromArgv(ArgvOf(line));
  EXPECT_EQ(SwitchesOf(line), SwitchesOf(reparsed));
  EXPECT_EQ(ArgumentsOf(line), ArgumentsOf(reparsed));
}

// A name with '=' could not survive a round trip: "--a=b=c" splits at the first '=' and would come
// back as switch "a" with the value "b=c".
TEST(CommandLineTest, InvalidSwitchNamesAreRefused) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog"});
  line->AppendSwitch("");
  line->AppendSwitchWithValue("a=b", "c");
  EXPECT_FALSE(line->HasSwitches());
  EXPECT_EQ(Words({"prog"}), ArgvOf(line));
}

TEST(CommandLineTest, InitFromStringSplitsAtWhiteSpace) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  // Runs of blanks, tabs and newlines separate words and give no empty ones, at the ends either.
  // Quotes are ordinary characters here, so the quoted phrase falls into two words.
  line->InitFromString("  prog\t--a=1  \"quoted word\"\n-b ");
  EXPECT_EQ(Words({"prog", "--a=1", "\"quoted", "word\"", "-b"}), ArgvOf(line));
  EXPECT_EQ(Switches({{"a", "1"}, {"b", ""}}), SwitchesOf(line));
}

TEST(CommandLineTest, EmptyAndNullInputGiveAnEmptyLine) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog", "--a"});
  // A second init replaces the earlier content, so "--a" is gone. With no words at all the argv
  // still has one element, an empty program.
  line->InitFromArgv(0, nullptr);
  EXPECT_EQ(Words({""}), ArgvOf(line));
  EXPECT_EQ("", line->GetCommandLineString().ToString());

  // A null element becomes an empty word instead of ending the list, so the words behind it keep
  // their positions and are still parsed.
  const char* const with_null[] = {"prog", nullptr, "--b"};
  line->InitFromArgv(3, with_null);
  EXPECT_EQ(Words({"prog", "", "--b"}), ArgvOf(line));
  EXPECT_TRUE(line->HasSwitch("b"));

  // A line that was never initialised has an empty program, which adds no leading space to the
  // text.
  CefRefPtr<CefCommandLine> fresh = CefCommandLine::CreateCommandLine();
  fresh->AppendSwitch("only");
  EXPECT_EQ("--only", fresh->GetCommandLineString().ToString());
}

TEST(CommandLineTest, PrependWrapperPutsItsWordsFirst) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog", "--a", "x"});
  // The wrapper is one string but is split at the space into two argv words, and the first of them
  // becomes the program.
  line->PrependWrapper("gdb --args");
  EXPECT_EQ("gdb", line->GetProgram().ToString());
  EXPECT_EQ(Words({"gdb", "--args", "prog", "--a", "x"}), ArgvOf(line));
  // The wrapper's words are neither switches nor arguments of the program.
  EXPECT_EQ(Switches({{"a", ""}}), SwitchesOf(line));
  EXPECT_EQ(Words({"x"}), ArgumentsOf(line));
}

TEST(CommandLineTest, ResetKeepsTheProgramAndCopiesAreIndependent) {
  CefRefPtr<CefCommandLine> line = FromArgv({"prog", "--a", "x"});
  // The copy is taken before both the reset and the program change, so either edit leaking through
  // shared state would show in it.
  CefRefPtr<CefCommandLine> copy = line->Copy();
  line->Reset();
  EXPECT_EQ(Words({"prog"}), ArgvOf(line));
  line->SetProgram("other");
  EXPECT_EQ(Words({"prog", "--a", "x"}), ArgvOf(copy));
  EXPECT_FALSE(copy->IsReadOnly());
  EXPECT_TRUE(copy->IsValid());
}

TEST(CommandLineTest, GlobalLineBeforeInitializeIsTheProcessAndReadOnly) {
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  ASSERT_TRUE(global.get() != nullptr);
  // Repeated calls hand out the same object, not equal copies.
  EXPECT_TRUE(global.get() == CefCommandLine::GetGlobalCommandLine().get());
  EXPECT_EQ(testing::internal::GetArgvs(), ArgvOf(global));
  EXPECT_TRUE(global->IsReadOnly());

  // Edits to the read-only line report nothing, so a snapshot of the argv is what shows that all
  // three were ignored.
  const Words before = ArgvOf(global);
  global->AppendSwitch("refused");
  global->SetProgram("refused");
  global->Reset();
  EXPECT_EQ(before, ArgvOf(global));

  // A copy of the read-only line can be edited, and its edits do not reach the global one.
  CefRefPtr<CefCommandLine> copy = global->Copy();
  copy->AppendSwitch("allowed");
  EXPECT_TRUE(copy->HasSwitch("allowed"));
  EXPECT_FALSE(global->HasSwitch("allowed"));
}

}  // namespace
