// Process messages between the browser process and the renderer keep their
// names, value types and text exactly.
#include <string>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"

namespace {

// Gives each test a browser of its own with a loaded page, and closes it again afterwards.
class ProcessMessageTest : public testing::Test {
 protected:
  void SetUp() override {
    client_ = TestClient::OpenAndLoad(browser_test::WritePage("messages.html", "<p>messages"));
    // A failure here skips the test's body, but TearDown still runs, which is why it checks for
    // null.
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    if (client_) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
  }

  CefRefPtr<TestClient> client_;
};

TEST_F(ProcessMessageTest, EchoKeepsEveryValueTypeAndExactText) {
  // Holds both kinds of line ends, quotes, Chinese characters and an emoji that takes a surrogate
  // pair in UTF-16.
  const std::string text = "line one\nline two\r\n\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \"q\"";
  // The zeros at the front and the end would be lost if the bytes were handled as a C string.
  const unsigned char bytes[] = {0, 1, 2, 0xFF, 0};
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("echo");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, text);
  // The lowest int, -2147483648. It is written as a difference because 2147483648 itself does not
  // fit in an int.
  args->SetInt(1, -2147483647 - 1);
  args->SetBool(2, true);
  args->SetDouble(3, -1.5e300);
  args->SetNull(4);
  args->SetBinary(5, CefBinaryValue::Create(bytes, sizeof(bytes)));
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetString(0, "");
  nested->SetInt(1, 7);
  dictionary->SetList("nested \xC3\xA9", nested);
  dictionary->SetBool("flag", false);
  args->SetDictionary(6, dictionary);
  args->SetString(7, std::string(200000, 'z'));
  // Taken before sending, which makes the message read-only, so that the reply is compared with a
  // list of its own.
  CefRefPtr<CefListValue> expected = args->Copy();

  ASSERT_TRUE(client_->browser_->SendProcessMessage(PID_RENDERER, message));
  EXPECT_TRUE(message->IsReadOnly());

  CefRefPtr<CefProcessMessage> reply = client_->WaitForMessage("echo-reply");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->IsReadOnly());
  CefRefPtr<CefListValue> got = reply->GetArgumentList();
  ASSERT_EQ(got->GetSize(), 8u);
  EXPECT_EQ(got->GetString(0).ToString(), text);
  EXPECT_EQ(got->GetInt(1), -2147483647 - 1);
  EXPECT_EQ(got->GetType(4), VTYPE_NULL);
  EXPECT_EQ(got->GetBinary(5)->GetSize(), sizeof(bytes));
  EXPECT_EQ(got->GetDictionary(6)->GetList("nested \xC3\xA9")->GetInt(1), 7);
  // Compares the whole tree, and so also covers the slots not read above: the bool, the double and
  // the long string.
  EXPECT_TRUE(got->IsEqual(expected));
}

TEST_F(ProcessMessageTest, MessagesGoOnlyToTheRenderer) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("echo");
  // A wrong target and a null message are reported by the return value, and a message without a
  // name can't be created at all.
  EXPECT_FALSE(client_->browser_->SendProcessMessage(PID_BROWSER, message));
  EXPECT_FALSE(client_->browser_->SendProcessMessage(PID_RENDERER, nullptr));
  EXPECT_FALSE(CefProcessMessage::Create(""));
}

TEST_F(ProcessMessageTest, ACopyOfASentMessageIsWritable) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("echo");
  message->GetArgumentList()->SetString(0, "first");
  ASSERT_TRUE(client_->browser_->SendProcessMessage(PID_RENDERER, message));
  // The sent message refuses the change, so its reply below still has to say "first".
  EXPECT_FALSE(message->GetArgumentList()->SetString(0, "changed"));
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  EXPECT_FALSE(copy->IsReadOnly());
  EXPECT_TRUE(copy->GetArgumentList()->SetString(0, "second"));
  ASSERT_TRUE(client_->browser_->SendProcessMessage(PID_RENDERER, copy));

  // The second argument counts replies with this name from zero. Both have to be in before they
  // are compared.
  ASSERT_TRUE(client_->WaitForMessage("echo-reply", 0));
  CefRefPtr<CefProcessMessage> second = client_->WaitForMessage("echo-reply", 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(client_->messages_[0]->GetArgumentList()->GetString(0).ToString(), "first");
  EXPECT_EQ(second->GetArgumentList()->GetString(0).ToString(), "second");
}

}  // namespace
