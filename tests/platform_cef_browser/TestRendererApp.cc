/*
 * Makes the inside of a render process visible to tests in the browser process. The start-up
 * callbacks only store what they learn in members, and OnContextCreated later copies those into
 * each new window as helper values. What happens after that, such as focus changes or exceptions,
 * is sent as process messages. In the other direction, OnProcessMessageReceived answers or ends
 * the process on request.
 */
#include "TestRendererApp.h"

#include <unistd.h>

#include <cstdlib>

#include "include/cef_v8.h"

namespace {

void SetString(CefRefPtr<CefV8Value> object, const char* key, const std::string& value) {
  object->SetValue(key, CefV8Value::CreateString(value), V8_PROPERTY_ATTRIBUTE_NONE);
}

void Send(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  browser->SendProcessMessage(PID_BROWSER, message);
}

// The frame must not be null here.
std::string FrameLabel(CefRefPtr<CefFrame> frame) {
  return frame->IsMain() ? "main" : frame->GetName().ToString();
}

}  // namespace

void TestRendererApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                    CefRefPtr<CefCommandLine> /*command_line*/) {
  process_type_ = process_type.ToString();
}

void TestRendererApp::OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  // No window exists yet to show the result, so it is kept until OnContextCreated publishes it as
  // helperSchemes.
  schemes_registered_ = registrar->AddCustomScheme("helpertest", CEF_SCHEME_OPTION_STANDARD);
}

void TestRendererApp::OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) {
  calls_ += "thread;";
  // Only the first entry is used; a null or empty list leaves extra_info_ as it was.
  if (extra_info && extra_info->GetSize() > 0) extra_info_ = extra_info->GetString(0).ToString();
}

void TestRendererApp::OnWebKitInitialized() { calls_ += "webkit;"; }

void TestRendererApp::OnBrowserCreated(CefRefPtr<CefBrowser> /*browser*/) { calls_ += "browser;"; }

void TestRendererApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefV8Context> context) {
  // Added before helperCalls is set, so a context sees its own entry. After thread, WebKit and
  // browser calls, the first context reads "thread;webkit;browser;context;", and a second one in
  // the same process ends in "context;context;". Earlier windows keep their older text.
  calls_ += "context;";
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  SetString(global, "helperMark", "frame:" + FrameLabel(frame));
  // Sent as text, since a JavaScript number cannot hold every 64-bit id exactly.
  SetString(global, "helperFrameId", std::to_string(frame->GetIdentifier()));
  SetString(global, "helperBrowserId", std::to_string(browser->GetIdentifier()));
  SetString(global, "helperCalls", calls_);
  SetString(global, "helperType", process_type_);
  SetString(global, "helperExtra", extra_info_);
  SetString(global, "helperArgs",
            CefCommandLine::GetGlobalCommandLine()->GetCommandLineString().ToString());
  global->SetValue("helperSchemes", CefV8Value::CreateBool(schemes_registered_),
                   V8_PROPERTY_ATTRIBUTE_NONE);
}

void TestRendererApp::OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefRefPtr<CefV8Context> /*context*/) {
  // The context is going away, so this is reported by message and not as a window value.
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("context-released");
  message->GetArgumentList()->SetString(0, FrameLabel(frame));
  Send(browser, message);
}

void TestRendererApp::OnUncaughtException(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefV8Context> /*context*/,
                                          CefRefPtr<CefV8Exception> exception,
                                          CefRefPtr<CefV8StackTrace> /*stackTrace*/) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("uncaught");
  message->GetArgumentList()->SetString(0, FrameLabel(frame));
  message->GetArgumentList()->SetString(1, exception ? exception->GetMessage() : CefString());
  Send(browser, message);
}

// Sends five arguments at fixed positions: whether there is a node, tag name, editable, frame
// label, and id attribute. With no focused node they are false, empty, false, the label and empty,
// so a reader can use the same indexes in both cases.
void TestRendererApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefDOMNode> node) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("focus");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetBool(0, node != nullptr);
  args->SetString(1, node ? node->GetElementTagName() : CefString());
  args->SetBool(2, node && node->IsEditable());
  args->SetString(3, FrameLabel(frame));
  args->SetString(4, node ? node->GetElementAttribute("id") : CefString());
  Send(browser, message);
}

bool TestRendererApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                               CefProcessId /*source_process*/,
                                               CefRefPtr<CefProcessMessage> message) {
  const std::string name = message->GetName().ToString();
  if (name == "echo") {
    CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("echo-reply");
    CefRefPtr<CefListValue> in = message->GetArgumentList();
    CefRefPtr<CefListValue> out = reply->GetArgumentList();
    // Copies entries index by index with their types, so an echo without arguments gives an empty
    // reply.
    for (size_t i = 0; i < in->GetSize(); ++i) out->SetValue(i, in->GetValue(i));
    Send(browser, reply);
    return true;
  }
  // Ends the process by the SIGABRT signal, so the browser side sees a crash and not an exit code.
  if (name == "crash") std::abort();
  // Ends at once with status 3, running no exit handlers or static destructors.
  if (name == "exit") _exit(3);
  return false;
}
