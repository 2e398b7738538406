/*
 * Answers the engine's requests for the client's own schemes with the client's handlers.
 * OnSchemeRequest copies the request on the UI thread and starts a detached worker, because the
 * handler calls are waited for and the UI thread must not wait. The worker collects the whole
 * answer with RunHandler, then posts Finish to the UI thread, where the engine's request object is
 * completed. Handler calls go through RunOnIo in a fixed order: create, process, headers, then
 * reads until the body ends.
 */
#include "net/CustomSchemeRequests.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Poco/Exception.h"
#include "Poco/URI.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "net/IoCall.h"
#include "net/PostData.h"
#include "net/ResourceRequest.h"
#include "net/ResourceResponse.h"
#include "net/SchemeFactories.h"

namespace cef_webkit {

namespace {

using cef_framework::FrameworkLog;

// Bodies above this are not kept for the handler.
constexpr gssize kKeptBodyLimit = 4 * 1024 * 1024;
constexpr int kReadSize = 64 * 1024;
// A scheme request never waits on a stopping framework.
const std::atomic<bool> kNeverStopping{false};

// Filled by the worker, then read by Finish on the UI thread; a shared pointer carries it across,
// so it outlives the worker.
struct Answer {
  int status = 0;
  std::string status_text;
  std::string mime_type;
  CefResponse::HeaderMap headers;
  std::string body;
};

bool IsEngineScheme(const std::string& scheme) {
  static const char* const kSchemes[] = {"http", "https", "file", "data", "about", "blob", "ws",
                                         "wss"};
  for (const char* known : kSchemes) {
    if (scheme == known) return true;
  }
  return false;
}

// Reads the whole answer of the client's handler; false when it declined
// or failed. A worker thread: each handler call runs on the IO thread.
bool RunHandler(const std::string& scheme, const std::string& host,
                CefRefPtr<ResourceRequest> request, Answer* answer) {
  CefRefPtr<CefSchemeHandlerFactory> factory = SchemeFactories::Get().Find(scheme, host);
  if (!factory) return false;
  CefRefPtr<CefResourceHandler> handler;
  // Browser and frame are null here, so a factory has only the scheme and the request to decide
  // by.
  RunOnIo([&] { handler = factory->Create(nullptr, nullptr, scheme, request.get()); });
  if (!handler) return false;

  // The client may call Continue from inside ProcessRequest or later from another thread; the
  // signal keeps the outcome, so a Wait that starts afterwards returns at once. A declined request
  // is not waited for.
  ResumeSignal signal;
  CefRefPtr<ResumeCallback> callback = new ResumeCallback(&signal);
  bool accepted = false;
  RunOnIo([&] { accepted = handler->ProcessRequest(request.get(), callback.get()); });
  const bool go_on = accepted && signal.Wait(kNeverStopping) == ResumeSignal::Outcome::kContinue;
  // The signal lives on this stack and the client may keep the callback longer, so the two are
  // parted before any return.
  callback->Detach();
  if (!go_on) return false;

  CefRefPtr<ResourceResponse> response = new ResourceResponse();
  int64 length = -1;
  CefString redirect;
  RunOnIo([&] { handler->GetResponseHeaders(response.get(), length, redirect); });
  // A handler that leaves the status at 0 gets 200.
  answer->status = response->GetStatus() ? response->GetStatus() : 200;
  answer->status_text = response->GetStatusText().ToString();
  answer->mime_type = response->GetMimeType().ToString();
  response->GetHeaderMap(answer->headers);

  std::vector<char> buffer(kReadSize);
  for (;;) {
    // A ResumeSignal holds its first outcome for good, so each read needs a new one.
    ResumeSignal more;
    CefRefPtr<ResumeCallback> later = new ResumeCallback(&more);
    bool has_data = false;
    int read = 0;
    RunOnIo([&] {
      has_data = handler->ReadResponse(buffer.data(), kReadSize, read, later.get());
    });
    // True with zero bytes means the data comes later: wait for Continue, then read again. Reads
    // of 65536, 0 (true), 1000 and then false give a body of 66536 bytes.
    if (has_data && read == 0) {
      const bool resumed = more.Wait(kNeverStopping) == ResumeSignal::Outcome::kContinue;
      later->Detach();
      if (!resumed) break;
      continue;
    }
    later->Detach();
    if (!has_data || read <= 0) break;
    // The count comes from the client: a claimed 70000 is cut to the 65536 the buffer holds.
    answer->body.append(buffer.data(), static_cast<size_t>(std::min(read, kReadSize)));
  }
  return true;
}

void Finish(WebKitURISchemeRequest* engine_request, bool handled, const Answer& answer) {
  if (!handled) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not handled");
    webkit_uri_scheme_request_finish_error(engine_request, error);
    g_error_free(error);
    return;
  }
  // g_bytes_new copies the body, so the stream does not depend on `answer` after this call.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(
      response, static_cast<guint>(answer.status),
      answer.status_text.empty() ? nullptr : answer.status_text.c_str());
  webkit_uri_scheme_response_set_content_type(
      response, answer.mime_type.empty() ? "text/html" : answer.mime_type.c_str());
  if (!answer.headers.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& header : answer.headers)
      soup_message_headers_append(headers, header.first.ToString().c_str(),
                                  header.second.ToString().c_str());
    // The response takes over `headers`, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(engine_request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// No body gives an empty string, and the caller then attaches no post data. The read blocks; end
// of stream (0) and an error (-1) both end the loop.
std::string ReadBody(WebKitURISchemeRequest* engine_request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(engine_request);
  std::string bytes;
  if (!body) return bytes;
  char buffer[8192];
  for (;;) {
    const gssize read = g_input_stream_read(body, buffer, sizeof(buffer), nullptr, nullptr);
    if (read <= 0) break;
    bytes.append(buffer, static_cast<size_t>(read));
    if (static_cast<gssize>(bytes.size()) > kKeptBodyLimit) return std::string();
  }
  g_object_unref(body);
  return bytes;
}

void OnSchemeRequest(WebKitURISchemeRequest* engine_request, gpointer) {
  const std::string url = webkit_uri_scheme_request_get_uri(engine_request);
  const char* method = webkit_uri_scheme_request_get_http_method(engine_request);
  CefRequest::HeaderMap headers;
  if (SoupMessageHeaders* sent = webkit_uri_scheme_request_get_http_headers(engine_request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, sent);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) headers.emplace(name, value);
  }
  CefRefPtr<ResourceRequest> request =
      new ResourceRequest(url, method ? method : "GET", headers, TT_LINK);
  const std::string body = ReadBody(engine_request);
  if (!body.empty()) request->KeepPostData(new PostData(body));
  std::string scheme, host;
  // A URL that Poco cannot parse leaves both empty, and the factory lookup runs with empty names.
  try {
    const Poco::URI uri(url);
    scheme = uri.getScheme();
    host = uri.getHost();
  } catch (const Poco::Exception&) {
  }
  // Keeps the request alive past this callback; the task on the UI thread drops the reference
  // after Finish.
  g_object_ref(engine_request);
  std::thread([engine_request, request, scheme, host] {
    auto answer = std::make_shared<Answer>();
    const bool handled = RunHandler(scheme, host, request, answer.get());
    const bool posted = cef_framework::PostFunction(TID_UI, [engine_request, handled, answer] {
      Finish(engine_request, handled, *answer);
      g_object_unref(engine_request);
    });
    if (!posted) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "scheme request dropped: the framework is stopping");
    }
  }).detach();
}

}  // namespace

void ServeCustomSchemes(WebKitWebContext* web_context) {
  for (const auto& scheme : cef_framework::FrameworkContext::Get().schemes().Registered()) {
    if (IsEngineScheme(scheme.first)) continue;
    webkit_web_context_register_uri_scheme(web_context, scheme.first.c_str(), &OnSchemeRequest,
                                           nullptr, nullptr);
  }
}

}  // namespace cef_webkit
