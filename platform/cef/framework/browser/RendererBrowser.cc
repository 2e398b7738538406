/*
 * Keeps one browser's frames in a map by identifier and answers CEF's browser queries from it. The
 * main frame is also held in main_frame_, which AddFrame and RemoveFrame keep in step with the
 * map. Messages go out through the runtime until Detach drops it along with the frames.
 */
#include "framework/browser/RendererBrowser.h"

#include "framework/browser/RendererFrame.h"
#include "framework/browser/RendererRuntime.h"

namespace cef_framework {

RendererBrowser::RendererBrowser(RendererRuntime* runtime, int id, bool is_popup)
    : runtime_(runtime), id_(id), is_popup_(is_popup) {}

RendererBrowser::~RendererBrowser() = default;

// Compares identifiers, not objects, so another wrapper of the same browser counts as the same.
bool RendererBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == id_;
}

bool RendererBrowser::HasDocument() { return main_frame_ != nullptr; }

CefRefPtr<CefFrame> RendererBrowser::GetMainFrame() { return main_frame_.get(); }

// RemoveFrame doesn't reset the focused identifier, so it can name a frame that is gone. The
// lookup then misses and the main frame is returned, or null without one.
CefRefPtr<CefFrame> RendererBrowser::GetFocusedFrame() {
  CefRefPtr<RendererFrame> frame = FindFrame(focused_frame_id_);
  return frame ? frame.get() : main_frame_.get();
}

CefRefPtr<CefFrame> RendererBrowser::GetFrame(int64 identifier) {
  return FindFrame(identifier).get();
}

// If several frames share a name, the one with the lowest identifier is returned, as the map is
// ordered.
CefRefPtr<CefFrame> RendererBrowser::GetFrame(const CefString& name) {
  for (const auto& entry : frames_) {
    if (entry.second->GetName() == name) return entry.second.get();
  }
  return nullptr;
}

void RendererBrowser::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  for (const auto& entry : frames_) identifiers.push_back(entry.first);
}

void RendererBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  for (const auto& entry : frames_) names.push_back(entry.second->GetName());
}

bool RendererBrowser::IsLoading() { return main_frame_ && !main_frame_->finished(); }

void RendererBrowser::Reload() {
  if (main_frame_) main_frame_->LoadURL(main_frame_->GetURL());
}

bool RendererBrowser::SendProcessMessage(CefProcessId target_process,
                                         CefRefPtr<CefProcessMessage> message) {
  // The runtime is null after Detach, so late calls return false.
  if (target_process != PID_BROWSER || !runtime_) return false;
  return runtime_->SendProcessMessage(message);
}

CefRefPtr<RendererFrame> RendererBrowser::FindFrame(int64 id) const {
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

void RendererBrowser::AddFrame(CefRefPtr<RendererFrame> frame) {
  frames_[frame->id()] = frame;
  if (frame->IsMain()) main_frame_ = frame;
}

void RendererBrowser::RemoveFrame(int64 id) {
  frames_.erase(id);
  if (main_frame_ && main_frame_->id() == id) main_frame_ = nullptr;
}

void RendererBrowser::Detach() {
  runtime_ = nullptr;
  frames_.clear();
  main_frame_ = nullptr;
}

}  // namespace cef_framework
