// The custom schemes' options as the engine's security manager holds them.
#include <webkit2/webkit2.h>

#include "EngineEnvironment.h"
#include "gtest/gtest.h"
#include "include/cef_scheme.h"
#include "testing/ServicesTestHooks.h"

namespace {

// Checks each registered scheme against each of the four classes in both directions: a class the
// engine holds without its option bit fails just like a bit without its class.
TEST(SchemeSecurityTest, RegisteredOptionsAreTheEnginesSchemeClasses) {
  auto* context = static_cast<WebKitWebContext*>(cef_testing::EngineWebContext());
  ASSERT_TRUE(context);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pairs an option bit with the WebKit query that reports it. The queries share one signature, so
  // plain function pointers fit the table.
  const struct {
    int option;
    gboolean (*holds)(WebKitSecurityManager*, const char*);
  } kClasses[] = {
      {CEF_SCHEME_OPTION_LOCAL, &webkit_security_manager_uri_scheme_is_local},
      {CEF_SCHEME_OPTION_SECURE, &webkit_security_manager_uri_scheme_is_secure},
      {CEF_SCHEME_OPTION_CORS_ENABLED, &webkit_security_manager_uri_scheme_is_cors_enabled},
      {CEF_SCHEME_OPTION_DISPLAY_ISOLATED, &webkit_security_manager_uri_scheme_is_display_isolated},
  };
  for (size_t i = 0; i < services_test::kRegisteredSchemeCount; ++i) {
    const services_test::SchemeCase& scheme = services_test::kRegisteredSchemes[i];
    for (const auto& scheme_class : kClasses) {
      // Both sides are reduced to bool first: the masked option can be any nonzero bit and
      // gboolean is an int, so comparing them raw could fail although they agree.
      EXPECT_EQ((scheme.options & scheme_class.option) != 0,
                scheme_class.holds(security, scheme.name) != FALSE)
          << scheme.name << " option " << scheme_class.option;
    }
  }
  // A scheme nobody registered stays in no class of ours.
  EXPECT_FALSE(webkit_security_manager_uri_scheme_is_cors_enabled(security, "test-unknown"));
}

}  // namespace
