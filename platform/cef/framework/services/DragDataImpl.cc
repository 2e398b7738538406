/*
 * Answers questions about a drag from one Contents record guarded by lock_. The string and file
 * getters take a copy of the record and pick their part from it, while the Is tests look at it in
 * place. Setters on a read-only object return silently, so a caller that must know has to ask
 * IsReadOnly.
 */
#include "framework/services/DragDataImpl.h"

namespace cef_framework {

DragDataImpl::DragDataImpl(Contents contents, bool read_only)
    : contents_(std::move(contents)), read_only_(read_only) {}

bool DragDataImpl::IsLink() {
  std::lock_guard<std::mutex> hold(lock_);
  return !contents_.link_url.empty();
}

// Links and files take precedence: a dragged link that also carries text is a link and not a
// fragment.
bool DragDataImpl::IsFragment() {
  std::lock_guard<std::mutex> hold(lock_);
  return contents_.link_url.empty() && contents_.file_name.empty() && contents_.files.empty() &&
         (!contents_.fragment_text.empty() || !contents_.fragment_html.empty());
}

// True for either direction: a named file dragged out of the page or paths dropped from outside.
bool DragDataImpl::IsFile() {
  std::lock_guard<std::mutex> hold(lock_);
  return !contents_.file_name.empty() || !contents_.files.empty();
}

CefString DragDataImpl::GetLinkURL() { return Copy().link_url; }
CefString DragDataImpl::GetLinkTitle() { return Copy().link_title; }
CefString DragDataImpl::GetFragmentText() { return Copy().fragment_text; }
CefString DragDataImpl::GetFragmentHtml() { return Copy().fragment_html; }
CefString DragDataImpl::GetFileName() { return Copy().file_name; }

bool DragDataImpl::GetFileNames(std::vector<CefString>& names) {
  names.clear();
  // Falls back to the path when a file has no display name. The loop's reference to the files
  // member keeps the whole temporary copy alive until the loop ends.
  for (const auto& file : Copy().files) names.push_back(file.second.empty() ? file.first : file.second);
  return !names.empty();
}

bool DragDataImpl::GetFilePaths(std::vector<CefString>& paths) {
  paths.clear();
  for (const auto& file : Copy().files) paths.push_back(file.first);
  return !paths.empty();
}

// The flag is left at its default of false, so a clone of read-only data can be edited.
CefRefPtr<CefDragData> DragDataImpl::Clone() { return new DragDataImpl(Copy()); }

// Without a writer this reports the size in bytes, so a caller can size its buffer first. With one
// it returns how many bytes the writer took, since items of size 1 are written.
size_t DragDataImpl::GetFileContents(CefRefPtr<CefStreamWriter> writer) {
  const std::string contents = Copy().file_contents;
  if (!writer || contents.empty()) return contents.size();
  return writer->Write(contents.data(), 1, contents.size());
}

// Takes the field as a pointer to member, so four setters share one body. read_only_ is const and
// can be tested before the lock is taken.
void DragDataImpl::Set(std::string Contents::*field, const CefString& value) {
  if (read_only_) return;
  std::lock_guard<std::mutex> hold(lock_);
  contents_.*field = value.ToString();
}

void DragDataImpl::SetLinkURL(const CefString& url) { Set(&Contents::link_url, url); }
void DragDataImpl::SetLinkTitle(const CefString& title) { Set(&Contents::link_title, title); }
void DragDataImpl::SetFragmentText(const CefString& text) { Set(&Contents::fragment_text, text); }
void DragDataImpl::SetFragmentHtml(const CefString& html) { Set(&Contents::fragment_html, html); }

// Leaves the list of dropped files alone, so IsFile may still be true afterwards.
void DragDataImpl::ResetFileContents() {
  if (read_only_) return;
  std::lock_guard<std::mutex> hold(lock_);
  contents_.file_contents.clear();
  contents_.file_name.clear();
}

void DragDataImpl::AddFile(const CefString& path, const CefString& display_name) {
  if (read_only_ || path.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  contents_.files.emplace_back(path.ToString(), display_name.ToString());
}

DragDataImpl::Contents DragDataImpl::Copy() {
  std::lock_guard<std::mutex> hold(lock_);
  return contents_;
}

}  // namespace cef_framework
