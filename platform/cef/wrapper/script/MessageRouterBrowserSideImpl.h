// The browser side of the message router: offers page queries to handlers and
// carries their answers back. Pending queries are shared with the callbacks,
// which may answer from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/wrapper/cef_message_router.h"
#include "wrapper/script/MessageRouterMessages.h"

namespace cef_message_router {

class MessageRouterBrowserSideImpl : public CefMessageRouterBrowserSide {
 public:
  explicit MessageRouterBrowserSideImpl(const CefMessageRouterConfig& config);

  bool AddHandler(Handler* handler, bool first) override;
  bool RemoveHandler(Handler* handler) override;
  void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) override;
  int GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  struct Pending {
    CefRefPtr<CefBrowser> browser;
    CefRefPtr<CefFrame> frame;
    int context_id = 0;
    int request_id = 0;
    bool persistent = false;
    // Null while the query is being offered.
    Handler* handler = nullptr;
  };

  // What the callbacks share with the router; outlives it.
  class Queries {
   public:
    explicit Queries(const std::string& answer_name) : answer_name_(answer_name) {}

    void Add(int64_t query_id, Pending pending);
    // False when the query ended meanwhile.
    bool SetHandler(int64_t query_id, Handler* handler);
    bool Contains(int64_t query_id);
    // Sends the answer; ends the query unless it is a persistent success.
    // False (logged) when the query is no longer pending.
    bool Answer(int64_t query_id, const AnswerMessage& answer);
    // Removes and returns the matching queries.
    std::map<int64_t, Pending> Take(const std::function<bool(const Pending&)>& match);
    int Count(const std::function<bool(const Pending&)>& match);
    // The router is gone: every later answer is ignored.
    void Close();

   private:
    const std::string answer_name_;
    std::mutex lock_;
    std::map<int64_t, Pending> pending_;
    bool closed_ = false;
  };

  class CallbackImpl;

  ~MessageRouterBrowserSideImpl() override;

  void OnQuery(CefRefPtr<CefBrowser> browser, const QueryMessage& query);
  void OnCancel(CefRefPtr<CefBrowser> browser, const CancelMessage& cancel);
  // Ends the matching queries with OnQueryCanceled; the pages get failure -1
  // when `tell_page`.
  void Cancel(const std::function<bool(const Pending&)>& match, bool tell_page);
  bool IsHandler(Handler* handler) const;

  const CefMessageRouterConfig config_;
  const std::string query_name_;
  const std::string cancel_name_;
  std::shared_ptr<Queries> queries_;
  std::vector<Handler*> handlers_;
  int64_t next_query_id_ = 1;

  IMPLEMENT_REFCOUNTING(MessageRouterBrowserSideImpl);
  DISALLOW_COPY_AND_ASSIGN(MessageRouterBrowserSideImpl);
};

}  // namespace cef_message_router
