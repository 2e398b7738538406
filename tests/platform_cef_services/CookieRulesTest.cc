// The model store's rules as its HTTP loader meets them: Set-Cookie values
// of a response in, the Cookie header of a request out. Over WebKitGTK the
// engine parses and matches cookies itself: this program is the model's.
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "CookieEnvironment.h"
#include "CookieStoreFixture.h"

namespace {

using services_test::CookieStoreFixture;

// One row stores `line` as a Set-Cookie value of a response from set_url, then compares the Cookie
// header for request_url with `header`. An empty `header` means nothing is sent, which holds both
// for a cookie that was refused and for one that is stored but does not match the request.
struct RuleCase {
  const char* set_url;
  const char* line;
  const char* request_url;
  const char* header;
};

// Each row becomes its own test on an empty store, so rows cannot affect one another. Many come in
// pairs that differ in one detail: Path=/dir reaches /dir/x but not /dirx, where the character
// after the shared prefix is not a slash. Likewise ample.com is a plain text suffix of
// example.com, yet it is refused because no dot stands before it in the host.
const RuleCase kRuleCases[] = {
    // Host-only unless a Domain attribute says otherwise.
    {"http://example.com/", "a=1", "http://example.com/", "a=1"},
    {"http://example.com/", "a=1", "http://sub.example.com/", ""},
    {"http://example.com/", "a=1; Domain=example.com", "http://sub.example.com/", "a=1"},
    {"http://example.com/", "a=1; Domain=.EXAMPLE.com", "http://deep.sub.example.com/", "a=1"},
    {"http://a.b.example.com/", "a=1; Domain=example.com", "http://example.com/", "a=1"},
    {"http://example.com/", "a=1; Domain=example.com", "http://notexample.com/", ""},
    {"http://EXAMPLE.com:8080/", "a=1", "http://example.com/", "a=1"},
    // Domains that do not cover the host are refused.
    {"http://example.com/", "a=1; Domain=other.com", "http://other.com/", ""},
    {"http://example.com/", "a=1; Domain=other.com", "http://example.com/", ""},
    {"http://a.example.com/", "a=1; Domain=b.example.com", "http://b.example.com/", ""},
    {"http://example.com/", "a=1; Domain=ample.com", "http://ample.com/", ""},
    {"http://example.com/", "a=1; Domain=com", "http://example.com/", ""},
    {"http://127.0.0.1/", "a=1", "http://127.0.0.1/", "a=1"},
    {"http://127.0.0.1/", "a=1; Domain=0.0.1", "http://127.0.0.1/", ""},
    {"http://localhost/", "a=1; Domain=localhost", "http://localhost/x", "a=1"},
    // An empty Domain is ignored: host-only.
    {"http://example.com/", "a=1; Domain=", "http://sub.example.com/", ""},
    // Paths: the default is the request's folder; matches need a "/" boundary.
    {"http://example.com/dir/page.html", "a=1", "http://example.com/dir/other", "a=1"},
    {"http://example.com/dir/page.html", "a=1", "http://example.com/dirx", ""},
    {"http://example.com/dir/page.html", "a=1", "http://example.com/", ""},
    {"http://example.com/", "a=1; Path=/dir", "http://example.com/dir", "a=1"},
    {"http://example.com/", "a=1; Path=/dir", "http://example.com/dir/x?q#f", "a=1"},
    {"http://example.com/", "a=1; Path=/dir", "http://example.com/dirx", ""},
    {"http://example.com/", "a=1; Path=/dir/", "http://example.com/dir", ""},
    {"http://example.com/", "a=1; Path=/dir/", "http://example.com/dir/x", "a=1"},
    {"http://example.com/x/y", "a=1; Path=relative", "http://example.com/x/z", "a=1"},
    {"http://example.com/x/y", "a=1; Path=relative", "http://example.com/", ""},
    // Secure cookies come only from and go only to https.
    {"https://example.com/", "a=1; Secure", "https://example.com/", "a=1"},
    {"https://example.com/", "a=1; Secure", "http://example.com/", ""},
    {"http://example.com/", "a=1; Secure", "https://example.com/", ""},
    {"http://example.com/", "a=1", "https://example.com/", "a=1"},
    // Expiry: Max-Age wins over Expires wherever each stands.
    {"http://example.com/", "a=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT", "http://example.com/", ""},
    {"http://example.com/", "a=1; Expires=Wed, 11 Apr 2300 00:00:00 GMT", "http://example.com/", "a=1"},
    {"http://example.com/", "a=1; Max-Age=0", "http://example.com/", ""},
    {"http://example.com/", "a=1; Max-Age=-5", "http://example.com/", ""},
    {"http://example.com/", "a=1; Max-Age=3600", "http://example.com/", "a=1"},
    {"http://example.com/", "a=1; Max-Age=3600; Expires=Thu, 01 Jan 1970 00:00:01 GMT",
     "http://example.com/", "a=1"},
    {"http://example.com/", "a=1; Expires=Wed, 11 Apr 2300 00:00:00 GMT; Max-Age=0",
     "http://example.com/", ""},
    {"http://example.com/", "a=1; Max-Age=99999999999999999999999", "http://example.com/", "a=1"},
    // The loader sends HttpOnly cookies.
    {"http://example.com/", "a=1; HttpOnly", "http://example.com/", "a=1"},
    // Only the supported schemes keep cookies.
    {"ftp://example.com/", "a=1", "ftp://example.com/", ""},
    {"ftp://example.com/", "a=1", "http://example.com/", ""},
    // Odd but well-formed lines.
    {"http://example.com/", "a = \"quoted value\" ;;; ;", "http://example.com/", "a=\"quoted value\""},
    {"http://example.com/", "a=", "http://example.com/", "a="},
    {"http://example.com/", "a=1; Unknown=2; SameSite=Lax", "http://example.com/", "a=1"},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase. Without it a failing row would be printed as the raw bytes of its pointers.
void PrintTo(const RuleCase& test, std::ostream* out) {
  *out << test.set_url << " sets \"" << test.line << "\", then " << test.request_url;
}

// The fixture derives from testing::Test alone, so the parameter support is mixed in here instead
// of coming from TestWithParam.
class CookieRuleTest : public CookieStoreFixture, public testing::WithParamInterface<RuleCase> {};

TEST_P(CookieRuleTest, HeaderFollowsTheRules) {
  const RuleCase& test = GetParam();
  cef_testing::StoreResponseCookies(test.set_url, {test.line});
  EXPECT_EQ(test.header, cef_testing::CookieHeaderFor(test.request_url))
      << test.set_url << " set \"" << test.line << "\", asked " << test.request_url;
}

// Tests are named by row index, such as Table/CookieRuleTest.HeaderFollowsTheRules/0, so a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, CookieRuleTest, testing::ValuesIn(kRuleCases));

// Holds the cases a table row cannot express: several cookies at once, several steps over one
// store, or a look at the stored record instead of the header.
class CookieStoreRulesTest : public CookieStoreFixture {};

// d=4 names no path and takes /dir from the request /dir/page, so it ties with b=2 on path length
// and creation order puts b first. The two cookies on "/" follow, again in the order they were
// set, although a=1 is the oldest of all.
TEST_F(CookieStoreRulesTest, LongerPathsFirstThenOlderFirst) {
  cef_testing::StoreResponseCookies("http://example.com/dir/page",
                                    {"a=1; Path=/", "b=2; Path=/dir", "c=3; Path=/", "d=4"});
  EXPECT_EQ("b=2; d=4; a=1; c=3", cef_testing::CookieHeaderFor("http://example.com/dir/x"));
  // Neither cookie on /dir matches the root; the other two keep their relative order.
  EXPECT_EQ("a=1; c=3", cef_testing::CookieHeaderFor("http://example.com/"));
}

// The three lines leave two cookies: a=2 overwrites a=1 because both have the default path "/",
// while a=3 differs in path and lives beside them.
TEST_F(CookieStoreRulesTest, SameNameDomainAndPathReplaces) {
  cef_testing::StoreResponseCookies("http://example.com/", {"a=1", "a=2", "a=3; Path=/other"});
  EXPECT_EQ("a=2", cef_testing::CookieHeaderFor("http://example.com/"));
  // Both cookies match here, and the one with the longer path comes first. A shared name does not
  // merge them.
  EXPECT_EQ("a=3; a=2", cef_testing::CookieHeaderFor("http://example.com/other"));
  // A host-only and a domain cookie of the same name and host are one key.
  cef_testing::StoreResponseCookies("http://example.com/", {"a=4; Domain=example.com"});
  // If the Domain attribute made a separate key, a=2 would still be stored and the header would
  // carry both values.
  EXPECT_EQ("a=4", cef_testing::CookieHeaderFor("http://example.com/"));
  // An expired one deletes.
  cef_testing::StoreResponseCookies("http://example.com/", {"a=; Max-Age=0"});
  // The deleting line has no Domain attribute, yet it removes a=4, which was set with one. This
  // follows from the shared key.
  EXPECT_EQ("", cef_testing::CookieHeaderFor("http://example.com/"));
  // Deletion reaches only the path of the expired line, here the default "/", so the cookie on
  // /other survives.
  EXPECT_EQ("a=3", cef_testing::CookieHeaderFor("http://example.com/other"));
}

// A host-only cookie is stored under the bare host and a domain cookie under a leading dot. That
// dot is how a record shows its kind, so both forms are compared exactly.
TEST_F(CookieStoreRulesTest, StoredRecordsShowDomainKindAndFlags) {
  cef_testing::StoreResponseCookies(
      "https://www.example.com/app/index",
      {"host=1", "dom=2; Domain=example.com; Path=/; Secure; HttpOnly; Max-Age=60"});
  // The pointer leads into the fixture's stored_ vector, which the next Find replaces. Every check
  // on this record has to come before the lookup of "dom".
  const CefCookie* host = Find("host");
  ASSERT_TRUE(host);
  EXPECT_EQ("www.example.com", host->domain.ToString());
  // The default path is the folder of /app/index, without a trailing slash.
  EXPECT_EQ("/app", host->path.ToString());
  EXPECT_FALSE(host->has_expires);
  EXPECT_TRUE(host->creation.IsValid());

  const CefCookie* domain = Find("dom");
  ASSERT_TRUE(domain);
  EXPECT_EQ(".example.com", domain->domain.ToString());
  EXPECT_TRUE(domain->secure);
  EXPECT_TRUE(domain->httponly);
  ASSERT_TRUE(domain->has_expires);
  // Max-Age=60 is stored as an absolute time, so the remainder shrinks while the test runs. The
  // lower bound of 30 tolerates a slow machine, and the upper bound of 61 leaves one second for
  // rounding.
  const long long left = domain->expires.GetTimeT() - std::time(nullptr);
  EXPECT_GT(left, 30);
  EXPECT_LE(left, 61);
}

// Expires takes the date grammar of RFC 6265; an unusable date leaves a
// session cookie.
TEST_F(CookieStoreRulesTest, ExpiresDates) {
  // The two-digit year 69 means 2069, the last year that maps to the 2000s. The zone is ignored:
  // +0100 applied to 1 Jan 2100 would give 4102441200, not 4102444800. Days are checked against
  // the calendar, so 31 Apr fails, and so does 29 Feb 2100, since 2100 is no leap year. A date
  // without a time of day is unusable too.
  const struct {
    const char* date;
    // Seconds since the epoch; 0: a session cookie.
    long long expected;
  } kDates[] = {
      {"Wed, 11 Apr 2300 00:00:00 GMT", 10422432000LL},
      {"Wednesday, 11-Apr-2300 00:00:00 GMT", 10422432000LL},
      {"Sun Nov  6 08:49:37 2094", 3939871777LL},
      {"11 apr 2300 0:0:0", 10422432000LL},
      {"1 Jan 69 00:00:00", 3124224000LL},
      {"1 Jan 2100 00:00:00 +0100 (ignored zone)", 4102444800LL},
      {"31 Apr 2100 00:00:00", 0},
      {"29 Feb 2100 00:00:00", 0},
      {"32 Jan 2100 00:00:00", 0},
      {"1 Jan 2100", 0},
      {"1 Jan 2100 24:00:00", 0},
      {"1 Foo 2100 00:00:00", 0},
      {"garbage", 0},
      {"", 0},
  };
  for (const auto& test : kDates) {
    // Every row writes the same name, host and path, so it replaces the cookie of the row before.
    // A session row after a dated one therefore also shows that the old expiry does not linger.
    cef_testing::StoreResponseCookies("http://example.com/", {std::string("a=1; Expires=") + test.date});
    const CefCookie* cookie = Find("a");
    // A bad date costs the cookie its expiry, not its existence, so the record must be there in
    // either case.
    ASSERT_TRUE(cookie) << test.date;
    EXPECT_EQ(test.expected != 0, cookie->has_expires != 0) << test.date;
    if (test.expected) {
      EXPECT_EQ(test.expected, cookie->expires.GetTimeT()) << test.date;
    }
  }
}

TEST_F(CookieStoreRulesTest, MalformedLinesAreRefusedWithALogLine) {
  // The elements are std::string because one line contains a NUL; its explicit length 5 counts a,
  // =, 1, NUL and b. The literal "a\x01" "b=1" is split because a hex escape takes every hex digit
  // that follows, and b is one. In "a;b=1" the name part ends at the semicolon, so the equals sign
  // behind it does not count.
  const std::string kLines[] = {
      "",
      "no equals sign",
      "=value",
      "  = value",
      "; a=1",
      std::string("a\x01" "b=1"),
      "a=b\x7f",
      "a=1\r\nInjected: header",
      std::string("a=1\0b", 5),
      "a;b=1",
      std::string(5000, 'n') + "=1",
      "a=" + std::string(9000, 'v'),
  };
  for (const std::string& line : kLines) {
    // No other test in this file uses this host, which ties the logged line that names it to this
    // loop.
    cef_testing::StoreResponseCookies("http://malformed.example/", {line});
  }
  // The records are checked as well as the header, because a cookie kept by mistake might simply
  // not match the request.
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
  EXPECT_EQ("", cef_testing::CookieHeaderFor("http://malformed.example/"));
  const std::string log = services_test::ReadFile(services_test::LogPath());
  EXPECT_NE(std::string::npos, log.find("Set-Cookie from http://malformed.example/ refused: no '='"));
  EXPECT_NE(std::string::npos, log.find("refused: empty name"));
  EXPECT_NE(std::string::npos, log.find("refused: control character"));

  // Lines for URLs without a host never get far.
  cef_testing::StoreResponseCookies("not a url", {"a=1"});
  cef_testing::StoreResponseCookies("http://", {"a=1"});
  cef_testing::StoreResponseCookies("http://exa mple.com/", {"a=1"});
  // A cookie stored with an empty domain might never show up in a header, so the store itself is
  // inspected.
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
  EXPECT_EQ("", cef_testing::CookieHeaderFor("not a url"));
}

}  // namespace
