/*
 * Runs a frame's documents: it parses a committed body, runs the page's scripts in document order,
 * creates plugins, requests child frames and reports when all of it is done. Commit releases the
 * old document, sets up the new one and starts ContinueDocument, which pauses at each external
 * script until its fetch answers. MaybeFinish reports the load once scripts and children are done,
 * then tells the parent, so completion travels up the tree. generation_ rises with every commit
 * and release, and delayed callbacks compare it to notice that their document is gone.
 */
#include "framework/browser/RendererFrame.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include "framework/FrameworkLog.h"
#include "framework/browser/FrameScript.h"
#include "framework/browser/PageLoader.h"
#include "framework/browser/RendererBrowser.h"
#include "framework/browser/RendererRuntime.h"
#include "include/cef_v8.h"

namespace cef_framework {

constexpr int RendererFrame::kMaxDepth;

// The main frame has depth 0, an iframe in it 1, and so on; RequestChild limits nesting by this.
RendererFrame::RendererFrame(RendererRuntime* runtime, CefRefPtr<RendererBrowser> browser,
                             int64 id, CefRefPtr<RendererFrame> parent, const std::string& name,
                             const std::string& element_id)
    : runtime_(runtime),
      browser_(browser),
      id_(id),
      parent_(parent),
      name_(name),
      element_id_(element_id),
      depth_(parent ? parent->depth_ + 1 : 0) {}

RendererFrame::~RendererFrame() = default;

// GetFocusedFrame falls back to the main frame, so the main frame also counts as focused when no
// other frame does.
bool RendererFrame::IsFocused() {
  CefRefPtr<CefFrame> focused = browser_ ? browser_->GetFocusedFrame() : nullptr;
  return valid_ && focused && focused->GetIdentifier() == id_;
}

CefRefPtr<CefBrowser> RendererFrame::GetBrowser() { return browser_.get(); }

CefRefPtr<CefV8Context> RendererFrame::GetV8Context() {
  return script_ ? script_->context() : nullptr;
}

void RendererFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                      int start_line) {
  RunScript(code.ToString(), script_url.ToString(), start_line);
}

void RendererFrame::LoadURL(const CefString& url) { NavigateTo(url.ToString()); }

// ---- Documents ----

void RendererFrame::Commit(const CommitMessage& message) {
  // Has to come first: it tears down the old script, plugins and children through members that are
  // overwritten below.
  ReleaseDocument();
  has_document_ = true;
  valid_ = true;
  ++generation_;
  url_ = message.url;
  // A failed load parses as an empty document, so it has no elements to run and still reaches
  // MaybeFinish.
  document_ = HtmlDocument::Parse(message.error_code == 0 ? message.body : std::string());
  title_ = document_.title();
  cursor_ = 0;
  waiting_for_script_ = false;
  scripts_done_ = false;
  finished_ = false;
  script_ = FrameScript::Create(this, runtime_, browser_.get());
  CefRefPtr<CefRenderProcessHandler> handler = runtime_->handler();
  CefRefPtr<CefV8Context> context = script_ ? script_->context() : nullptr;
  if (handler && context) {
    // The handler runs inside the new context, so what it creates belongs there.
    context->Enter();
    // Comes before ContinueDocument, so whatever the handler adds to the context is there for the
    // page's first script.
    handler->OnContextCreated(browser_.get(), this, context);
    context->Exit();
  }
  if (IsMain()) SendTitle();
  ContinueDocument();
}

void RendererFrame::ReleaseDocument() {
  if (!has_document_) return;
  // Cleared before anything else, so a nested call during the teardown returns at once.
  has_document_ = false;
  // Makes pending script fetches and plugin callbacks of this document stale.
  ++generation_;
  // The loop walks a copy while children_ is already empty, so nothing that a child's Unload sets
  // off can change the map being walked.
  const auto children = children_;
  children_.clear();
  pending_children_.clear();
  for (const auto& entry : children) entry.second->Unload();
  plugins_.DestroyAll();
  CefRefPtr<CefRenderProcessHandler> handler = runtime_->handler();
  CefRefPtr<CefV8Context> context = script_ ? script_->context() : nullptr;
  // Called before Dispose, so the handler gets the context while the script still holds it.
  if (handler && context) handler->OnContextReleased(browser_.get(), this, context);
  if (script_) script_->Dispose();
  script_.reset();
  runtime_->FrameReleased(id_);
}

void RendererFrame::Unload() {
  // RemoveFrame can drop the last other reference; this one keeps the object alive until the
  // method returns.
  CefRefPtr<RendererFrame> self(this);
  ReleaseDocument();
  valid_ = false;
  if (browser_) browser_->RemoveFrame(id_);
}

void RendererFrame::ContinueDocument() {
  const int64 generation = generation_;
  // A step can lead to another commit or a release. The cursor and document then no longer belong
  // to this walk, so it stops.
  while (generation == generation_ && cursor_ < document_.elements().size()) {
    // A copy, since document_ may be replaced while the element's script runs. The cursor moves on
    // first, so a resumed walk starts at the next element: with an external script at 0, the
    // callback continues at 1.
    const HtmlElement element = document_.elements()[cursor_++];
    if (element.IsPageScript() && element.HasAttribute("src")) {
      const std::string url = Resolve(element.Attribute("src"));
      // Set before Fetch, so the callback's reset holds even if it runs inside that call.
      waiting_for_script_ = true;
      CefRefPtr<RendererFrame> self(this);
      runtime_->Fetch(id_, url, [self, generation, url](const FetchResultMessage& result) {
        if (self->generation_ != generation) return;
        self->waiting_for_script_ = false;
        if (result.error_code == 0) {
          self->RunScript(result.body, url, 1);
        } else {
          self->OnConsole(LOGSEVERITY_ERROR,
                          "Failed to load resource: " +
                              PageLoader::ErrorText(static_cast<cef_errorcode_t>(result.error_code)),
                          url, 0);
        }
        // Goes on after a failed fetch too; a missing script is logged but doesn't hold up the
        // page.
        self->ContinueDocument();
      });
      return;
    }
    if (element.IsPageScript()) {
      RunScript(element.text, url_, 1);
    } else if (element.tag == "iframe" && !element.Attribute("src").empty()) {
      RequestChild(element);
    } else if (FramePlugins::IsPluginElement(element)) {
      CreatePlugin(element);
    }
  }
  // The walk of the newer document, if there is one, does its own finishing.
  if (generation != generation_) return;
  scripts_done_ = true;
  MaybeFinish();
}

void RendererFrame::CreatePlugin(const HtmlElement& element) {
  CefRefPtr<RendererFrame> self(this);
  const int64 generation = generation_;
  plugins_.Create(browser_->GetIdentifier(), element,
                  [self, generation](const std::string& element_id, const std::string& json) {
                    // A plugin can post after its document was released; such messages are
                    // dropped.
                    if (self->generation_ != generation || !self->script_) return;
                    self->script_->DispatchPluginMessage(element_id, json);
                  });
}

void RendererFrame::PostToPlugin(const std::string& element_id, const std::string& json) {
  plugins_.Post(element_id, json);
}

void RendererFrame::RequestChild(const HtmlElement& element) {
  // A frame refused here is never pending, so it doesn't delay the parent's load.
  if (depth_ + 1 > kMaxDepth) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "iframe nested too deep; left empty: " + element.Attribute("src"));
    return;
  }
  const int64 token = runtime_->NextToken();
  // A name attribute wins even when it is empty; the id serves only when the attribute is missing.
  const std::string name =
      element.HasAttribute("name") ? element.Attribute("name") : element.id();
  // Recorded before sending, so the answer finds its token. If sending fails, the entry is removed
  // again, or MaybeFinish would wait for a child that never comes.
  pending_children_[token] = PendingChild{name, element.id()};
  CreateFrameMessage request;
  request.parent_frame_id = id_;
  request.token = token;
  request.name = name;
  request.url = Resolve(element.Attribute("src"));
  if (!runtime_->Send(request)) pending_children_.erase(token);
}

void RendererFrame::OnChildCommit(const CommitMessage& message) {
  auto it = pending_children_.find(message.token);
  // Drops answers for tokens of a released document and second answers for a token that already
  // has a child.
  if (it == pending_children_.end() || children_.count(message.token)) return;
  if (message.frame_id == 0) {
    // The browser refused the frame.
    pending_children_.erase(it);
    MaybeFinish();
    return;
  }
  CefRefPtr<RendererFrame> child = new RendererFrame(runtime_, browser_, message.frame_id, this,
                                                     it->second.name, it->second.element_id);
  // Both registrations come before Commit, because a child without scripts or frames finishes
  // inside it and looks itself up in children_. That also erases the pending entry, so the
  // iterator mustn't be used after Commit.
  children_[message.token] = child;
  browser_->AddFrame(child);
  child->Commit(message);
}

void RendererFrame::ChildFinished(int64 token) {
  // Only a child's first finish counts. When it later loads another document, its token is no
  // longer pending and the parent isn't reported again.
  if (pending_children_.erase(token) == 0) return;
  MaybeFinish();
}

void RendererFrame::MaybeFinish() {
  // Waits for the element walk, the current script fetch and every requested child. With two
  // iframes and no scripts, the first ChildFinished leaves one pending and returns here; the
  // second lets the frame finish.
  if (finished_ || !scripts_done_ || waiting_for_script_ || !pending_children_.empty()) return;
  finished_ = true;
  FrameLoadedMessage loaded;
  loaded.frame_id = id_;
  runtime_->Send(loaded);
  if (!parent_) return;
  // children_ is keyed by token and the child doesn't know its own, so it is searched by pointer.
  for (const auto& entry : parent_->children_) {
    if (entry.second.get() == this) {
      parent_->ChildFinished(entry.first);
      break;
    }
  }
}

// ---- Scripts ----

void RendererFrame::RunScript(const std::string& code, const std::string& url, int line) {
  if (script_) script_->Run(code, url, line);
}

bool RendererFrame::EvaluateAsJson(const std::string& code, std::string* out) {
  if (!script_) {
    *out = "the frame has no document";
    return false;
  }
  return script_->EvaluateAsJson(code, out);
}

// Tries this document before its children, depth first. An element that has the id but can't take
// focus doesn't end the search.
bool RendererFrame::FocusElementById(const std::string& element_id) {
  if (Focus(element_id)) return true;
  for (const auto& entry : children_) {
    if (entry.second->FocusElementById(element_id)) return true;
  }
  return false;
}

// Matches the id of the iframe element, not the frame's name. Direct children are all checked
// before any deeper frame.
CefRefPtr<RendererFrame> RendererFrame::FindDescendantByElementId(const std::string& element_id) {
  for (const auto& entry : children_) {
    if (entry.second->element_id_ == element_id) return entry.second;
  }
  for (const auto& entry : children_) {
    if (CefRefPtr<RendererFrame> found = entry.second->FindDescendantByElementId(element_id)) {
      return found;
    }
  }
  return nullptr;
}

// ---- The page's requests ----

void RendererFrame::OnConsole(cef_log_severity_t level, const std::string& text,
                              const std::string& source, int line) {
  ConsoleMessage message;
  message.frame_id = id_;
  message.level = level;
  message.message = text;
  message.source = source;
  message.line = line;
  runtime_->Send(message);
}

void RendererFrame::SetTitle(const std::string& title) {
  title_ = title;
  if (IsMain()) SendTitle();
}

void RendererFrame::SendTitle() {
  TitleMessage message;
  message.frame_id = id_;
  // An untitled page shows its URL.
  message.title = title_.empty() ? url_ : title_;
  runtime_->Send(message);
}

// The pointer leads into document_ and is good only until the next Commit replaces it.
const HtmlElement* RendererFrame::FindElement(const std::string& element_id) const {
  const long index = document_.FindById(element_id);
  return index < 0 ? nullptr : &document_.elements()[static_cast<size_t>(index)];
}

bool RendererFrame::Focus(const std::string& element_id) {
  const HtmlElement* element = FindElement(element_id);
  if (!element || !element->IsFocusable()) return false;
  runtime_->FocusChanged(this, element);
  return true;
}

// Only asks the browser process; the current document stays until a commit arrives.
void RendererFrame::NavigateTo(const std::string& url) {
  NavigateMessage message;
  message.frame_id = id_;
  message.url = Resolve(url);
  runtime_->Send(message);
}

void RendererFrame::OpenWindow(const std::string& url) {
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "window.open is not supported yet; ignored: " + Resolve(url));
}

// From a page at /x/y.html, "a/b.js" becomes /x/a/b.js on the same host. If either URL can't be
// parsed, the text is returned unchanged and left for the loader to judge.
std::string RendererFrame::Resolve(const std::string& url) const {
  try {
    Poco::URI base(url_);
    base.resolve(url);
    return base.toString();
  } catch (const Poco::Exception&) {
    return url;
  }
}

}  // namespace cef_framework
