/*
 * Tests the functions that take apart the text a program start carries: trimming,
 * percent-decoding, splitting a launch into room URL, cookie site and token, removing tokens for
 * the log, and reading a login URL. Nearly all of them run through tables of input and expected
 * output. The tables also pin down how malformed input is read, so a change in parsing shows up as
 * a named or printed row.
 */
#include "ProtocolString.h"

#include <string>

#include <gtest/gtest.h>

namespace client {
namespace {

// Tabs and line breaks are not trimmed: "\ta\n " loses only its last space. A text of nothing but
// spaces becomes empty.
TEST(TrimwTest, RemovesOnlySpacesAtBothEnds) {
  struct Case {
    const wchar_t* text;
    const wchar_t* trimmed;
  };
  const Case cases[] = {
      {L"  a b  ", L"a b"}, {L"    ", L""}, {L"", L""}, {L"\ta\n ", L"\ta\n"}, {L"x", L"x"},
  };
  for (const Case& c : cases) {
    std::wstring text = c.text;
    // The text is changed in place and the same object returned, so callers can chain the call but
    // lose the untrimmed text.
    EXPECT_EQ(&trimw(text), &text);
    EXPECT_EQ(text, c.trimmed);
  }
}

// Escapes are gathered as UTF-8 bytes and give one wide character per finished sequence: E4 B8 AD
// becomes U+4E2D. Sequences of four bytes, unfinished ones and stray continuation bytes vanish
// without an error. A plain character inside a sequence comes out at once, while the sequence
// carries on: "%E4a%B8%AD" gives "a" and then U+4E2D.
TEST(UrlDecodewTest, DecodesUtf8EscapesTheWayTheLaunchTextIsRead) {
  struct Case {
    const char* name;
    std::wstring text;
    std::wstring decoded;
  };
  // A percent sign needs two characters after it, otherwise it stays as text. With a bad digit
  // both characters are still used up and the value stops at that digit: "4G" gives 4, "G4" gives
  // 0. That zero is why the expected string is built with an explicit length.
  const Case cases[] = {
      {"ascii", L"%41%2f%3A", L"A/:"},
      {"plus kept", L"a+b%20c", L"a+b c"},
      {"two bytes", L"%C3%A9", L"\u00e9"},
      {"three bytes", L"%E4%B8%AD%e6%96%87", L"\u4e2d\u6587"},
      {"four bytes dropped", L"a%F0%9F%98%80b", L"ab"},
      {"trailing percent with one char", L"a%4", L"a%4"},
      {"trailing percent", L"a%", L"a%"},
      {"bad second digit", L"%4G", std::wstring(1, L'\x04')},
      {"bad first digit", L"%G4x", std::wstring(L"\0x", 2)},
      {"plain char inside a sequence", L"%E4a%B8%AD", L"a\u4e2d"},
      {"unfinished sequence", L"%C3", L""},
      {"stray continuation", L"%A9z", L"z"},
      {"wide chars pass", L"\u4e2d%41", L"\u4e2dA"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlDecodew(c.text), c.decoded) << c.name;
}

// The output fields default to empty so that rows with ok = false can leave them out; for those
// rows the test compares with the earlier contents instead.
struct LaunchCase {
  const char* name;
  std::string text;
  const char* domain_str;
  bool ok;
  const char* run_url = "";
  const char* cookie_url = "";
  const char* cookie_domain = "";
  const char* token = "";
};

const LaunchCase kLaunchCases[] = {
    {"plain https, empty domain", "urlpath=https%3A%2F%2Froom.example.com%2Fclass%3Fid%3D7&token=T0k&x=1",
     "", true, "https://room.example.com/class?id=7", "https://room.example.com", "", "T0k"},
    {"port path and query, domain not contained",
     "urlpath=https%3A%2F%2Flive.school.cn%3A8443%2Froom%2F1%3Fa%3Db&token=T1&end", "other.org", true,
     "https://live.school.cn:8443/room/1?a=b", "https://live.school.cn:8443", "live.school.cn", "T1"},
    {"domain contained (parent domain)",
     "urlpath=https%3A%2F%2Flive.school.cn%3A8443%2Froom&token=T1&", "school.cn", true,
     "https://live.school.cn:8443/room", "https://live.school.cn:8443", "school.cn", "T1"},
    // The cookies go to the room's own site, never to an address in its query.
    {"inner http:// in the query is not the site",
     "urlpath=https%3A%2F%2Fa.com%2Fr%3Fback%3Dhttp%3A%2F%2Fb.org%3A81%2Fp&token=T&", "zzz", true,
     "https://a.com/r?back=http://b.org:81/p", "https://a.com", "a.com", "T"},
    {"query right after the host",
     "urlpath=https://room.example?next=http://other.example/&token=T&", "", true,
     "https://room.example?next=http://other.example/", "https://room.example", "", "T"},
    {"fragment right after the host",
     "urlpath=http://room.example%23http://other.example/&token=T&", "zz", true,
     "http://room.example#http://other.example/", "http://room.example", "room.example", "T"},
    {"host without path", "urlpath=http%3A%2F%2Fh.cn&token=T&", "x", true, "http://h.cn", "http://h.cn",
     "h.cn", "T"},
    {"spaces around", "   urlpath=http://h.cn/x&token=T&   ", "", true, "http://h.cn/x", "http://h.cn",
     "", "T"},
    {"text before urlpath", "vantir://open?urlpath=http%3A%2F%2Fh.cn%2F&token=T&", "", true,
     "http://h.cn/", "http://h.cn", "", "T"},
    {"2- and 3-byte escapes", "urlpath=http://h.cn/%C3%A9%E4%B8%AD&token=T&", "", true,
     "http://h.cn/\xC3\xA9\xE4\xB8\xAD", "http://h.cn", "", "T"},
    {"raw UTF-8 and positions", "\xE4\xB8\xAD urlpath=http://h.cn/\xE6\x96\x87&token=\xC3\xA9&", "", true,
     "http://h.cn/\xE6\x96\x87", "http://h.cn", "", "\xC3\xA9"},
    {"4-byte escape dropped", "urlpath=http://h.cn/a%F0%9F%98%80b&token=T&", "", true, "http://h.cn/ab",
     "http://h.cn", "", "T"},
    {"trailing percent with one char", "urlpath=http://h.cn/a%4&token=T&", "", true, "http://h.cn/a%4",
     "http://h.cn", "", "T"},
    {"bad hex digit", "urlpath=http://h.cn/a%4G&token=T&", "", true, "http://h.cn/a\x04",
     "http://h.cn", "", "T"},
    {"plus kept", "urlpath=http://h.cn/a+b%2Bc&token=T&", "", true, "http://h.cn/a+b+c", "http://h.cn",
     "", "T"},
    {"token ends at the first &", "urlpath=http://h.cn/&token=AB&C=1&token=X&", "", true, "http://h.cn/",
     "http://h.cn", "", "AB"},
    {"separator not checked", "urlpath=http://h.cn/&token:XYZ&", "", true, "http://h.cn/", "http://h.cn",
     "", "XYZ"},
    {"no separator: empty token", "urlpath=http://h.cn/&token&", "", true, "http://h.cn/", "http://h.cn",
     "", ""},
    {"slash search starts 8 after the scheme", "urlpath=http:///a&token=T&", "zz", true, "http:///a",
     "http:///a", "/a", "T"},
    {"invalid bytes replaced", "urlpath=http://h.cn/\xFF&token=T&", "", true, "http://h.cn/\xEF\xBF\xBD",
     "http://h.cn", "", "T"},

    {"token without following &", "urlpath=http%3A%2F%2Fh.cn%2F&token=T", "", false},
    {"no http or https", "urlpath=ftp%3A%2F%2Fh.cn%2F&token=T&", "", false},
    {"file with an http fragment", "urlpath=file:///etc/passwd#http://h.cn/&token=T&", "", false},
    {"script with an http comment", "urlpath=javascript:alert(1)//http://h.cn/&token=T&", "",
     false},
    {"scheme in capitals", "urlpath=HTTP://h.cn/&token=T&", "", false},
    {"space before the scheme", "urlpath=%20https://h.cn/&token=T&", "", false},
    {"empty room URL", "urlpath=&token=T&", "", false},
    {"scheme encoded twice", "urlpath=http%253A%252F%252Fh.cn&token=T&", "", false},
    {"no urlpath", "path=http://h.cn/&token=T&", "", false},
    {"token only before urlpath", "&token=T&urlpath=http://h.cn/", "", false},
    {"empty", "", "", false},
    {"spaces only", "     ", "", false},
};

// A text that is no launch leaves the output as it was.
TEST(ParseProtocolStrTest, LaunchTextTable) {
  for (const LaunchCase& c : kLaunchCases) {
    SCOPED_TRACE(c.name);
    // Every field starts with a marker. A refused text must leave all four alone, and an accepted
    // one must overwrite all four, even where the new value is empty, as the cookie domain is for
    // an empty domain_str.
    const ProtocolLaunch before{"run", "cookie", "domain", "token"};
    ProtocolLaunch launch = before;
    EXPECT_EQ(ParseProtocolStr(c.text, c.domain_str, &launch), c.ok);
    const ProtocolLaunch expected =
        c.ok ? ProtocolLaunch{c.run_url, c.cookie_url, c.cookie_domain, c.token} : before;
    EXPECT_EQ(launch.run_url, expected.run_url);
    EXPECT_EQ(launch.cookie_url, expected.cookie_url);
    EXPECT_EQ(launch.cookie_domain, expected.cookie_domain);
    EXPECT_EQ(launch.token, expected.token);
  }
  // The text of the first row is valid, so only the null output can be the reason for false.
  EXPECT_FALSE(ParseProtocolStr(kLaunchCases[0].text, "", nullptr));
}

// Only a launch whose room URL is no web address is reported as refused,
// for the caller's log line; texts that are no launch at all are not.
TEST(ParseProtocolStrTest, RefusalIsToldApartFromTextsThatAreNoLaunch) {
  struct Case {
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      {"urlpath=file:///etc/passwd#http://h.cn/&token=T&", true},
      {"urlpath=javascript:x//http://h.cn/&token=T&", true},
      {"urlpath=&token=T&", true},
      {"urlpath=https://h.cn/&token=T&", false},
      {"urlpath=file:///x&token=T", false},  // no "&" after the token: no launch
      {"path=file:///x&token=T&", false},
      {"", false},
  };
  for (const Case& c : cases) {
    ProtocolLaunch launch;
    // Starts as the opposite of what is expected, so the check fails unless the parser sets the
    // flag, for the empty text too.
    bool refused = !c.refused;
    ParseProtocolStr(c.text, "", &launch, &refused);
    EXPECT_EQ(c.refused, refused) << c.text;
  }
  // The log line has to keep the room URL, which tells why the launch was refused, and drop the
  // value of the token.
  const std::string line = RefusedLaunchLine("urlpath=file:///x&token=SECRET&y");
  EXPECT_NE(std::string::npos, line.find("urlpath=file:///x")) << line;
  EXPECT_EQ(std::string::npos, line.find("SECRET")) << line;
}

// A token counts at the start of the text or after "&" or "?", so "mytoken=keep" is left alone.
// Its value runs to the next "&" or to the end of the text and is removed together with the "=",
// at each occurrence: "&token=A&token=B" becomes "&token&token".
TEST(RedactTokenTest, TokenValuesNeverSurvive) {
  struct Case {
    const char* text;
    const char* redacted;
  };
  const Case cases[] = {
      {"a&token=SECRET&b", "a&token&b"},
      {"a&token=SECRET", "a&token"},
      {"a&token&b", "a&token&b"},
      {"x&token=ONE&y&token=TWO&z", "x&token&y&token&z"},
      {"&token=A&token=B", "&token&token"},
      {"--url=urlpath=http%3A%2F%2Fh&token=S3&k=v --x", "--url=urlpath=http%3A%2F%2Fh&token&k=v --x"},
      {"no token here", "no token here"},
      {"ends in &token", "ends in &token"},
      {"", ""},
      // Texts that are no launch still carry tokens in their queries.
      {"vantir://open?token=X&from=demo", "vantir://open?token&from=demo"},
      {"vantir://open?token=X", "vantir://open?token"},
      {"token=X&from=demo", "token&from=demo"},
      {"token=X", "token"},
      {"http://h/?token=A&b=1&token=B", "http://h/?token&b=1&token"},
      {"a?b=1&c=2?token=Z&d", "a?b=1&c=2?token&d"},
      {"mytoken=keep&pretoken=keep", "mytoken=keep&pretoken=keep"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactToken(c.text), c.redacted) << c.text;
}

// The URL lies between the first "-loginurl=" and an "-endloginurl" after it; an end marker that
// comes earlier does not count. "-amp-" is turned into "&" before the end marker is looked for.
// The replaced text is not scanned again: in "a-amp-amp-b" the first match uses up the middle
// hyphen, which leaves "a&amp-b".
TEST(ReadLoginUrlTest, LoginUrlTable) {
  struct Case {
    const char* text;
    bool found;
    const char* url;  // starts as "keep"
  };
  const Case cases[] = {
      {"Vantir --no-sandbox", false, "keep"},
      {"Vantir -loginurl=http://a/", false, "keep"},
      {"Vantir -endloginurl -loginurl=http://a/", false, "keep"},
      {"Vantir -loginurl=-endloginurl", true, ""},
      {"Vantir -loginurl=http://a/?x=1-amp-y=2-endloginurl --z", true, "http://a/?x=1&y=2"},
      {"Vantir -loginurl=a-amp-amp-b-endloginurl", true, "a&amp-b"},
      {"Vantir --pagecallparam=-loginurl=u-endloginurl", true, "u"},
      {"-loginurl=a-endloginurl -loginurl=b-endloginurl", true, "a"},
      {"Vantir -loginurl=u-amp-endloginurl", false, "keep"},  // the end marker became "&endloginurl"
  };
  for (const Case& c : cases) {
    // "keep" shows whether the output was written: a failed read must leave it, while an empty URL
    // between the markers is a success and clears it.
    std::string url = "keep";
    EXPECT_EQ(ReadLoginUrl(c.text, &url), c.found) << c.text;
    EXPECT_EQ(url, c.url) << c.text;
  }
  // A null output gives false even though both markers are present.
  EXPECT_FALSE(ReadLoginUrl("-loginurl=a-endloginurl", nullptr));
}

}  // namespace
}  // namespace client
