/*
 * Runs alerts whose answer may come from a process-wide queue, a dialog or the default first
 * button. QueueAlertAnswers fills the queue and each runModal takes at most one answer from its
 * front. Queuing or clearing answers also marks the process as driven, which keeps dialogs away
 * unless ShowAlertDialogsForTesting was called. A run ends by recording the alert and its answer
 * in the journal.
 */
#include "AppKit/NSAlert.h"

#include <json/json.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "AppKit/NSButton.h"
#include "AlertDialog.h"
#include "AppKitTesting.h"
#include "AssignRetained.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "PlatformJournal.h"
#include "NativeDisplay.h"
#include "PlatformLog.h"
#include "UserGestures.h"

namespace {

struct AnswerQueue {
  std::mutex lock;
  std::deque<NSInteger> answers;
};

AnswerQueue& Answers() {
  // Never freed, so the queue stays usable while the process exits.
  static AnswerQueue* queue = new AnswerQueue;
  return *queue;
}

// Nothing here sets it back to false: once driven, the process stays driven.
std::atomic<bool> g_driven{false};
std::atomic<bool> g_dialogs_for_testing{false};

// Leaves `answer` untouched when the queue is empty, so the caller's default stands.
bool TakeQueuedAnswer(NSModalResponse* answer) {
  AnswerQueue& queue = Answers();
  std::lock_guard<std::mutex> guard(queue.lock);
  if (queue.answers.empty()) return false;
  *answer = queue.answers.front();
  queue.answers.pop_front();
  return true;
}

Json::Value TextOf(NSString* text) { return Json::Value(text->stdString()); }

}  // namespace

NSAlert::~NSAlert() {
  platform::AssignRetained<NSString>(message_text_, nullptr);
  platform::AssignRetained<NSString>(informative_text_, nullptr);
  for (NSButton* button : buttons_) button->release();
}

NSString* NSAlert::messageText() const {
  // An unset text reads as an empty string, not null; TextOf dereferences it unchecked.
  return message_text_ != nullptr ? message_text_ : platform::MakeString(std::string());
}

void NSAlert::setMessageText(NSString* text) { platform::AssignRetained(message_text_, text); }

NSString* NSAlert::informativeText() const {
  return informative_text_ != nullptr ? informative_text_ : platform::MakeString(std::string());
}

void NSAlert::setInformativeText(NSString* text) {
  platform::AssignRetained(informative_text_, text);
}

NSButton* NSAlert::addButtonWithTitle(NSString* title) {
  NSButton* button = (new NSButton)->initWithFrame(NSZeroRect);
  button->setTitle(title);
  // Tags count up from NSAlertFirstButtonReturn, so the third button gets that value plus 2, the
  // same numbering runModal checks answers against.
  button->setTag(NSAlertFirstButtonReturn + static_cast<NSInteger>(buttons_.size()));
  // The alert keeps the reference from `new` until its destructor; the caller only borrows the
  // button.
  buttons_.push_back(button);
  return button;
}

NSArray* NSAlert::buttons() const {
  return static_cast<NSArray*>(
      (new NSArray(std::vector<id>(buttons_.begin(), buttons_.end())))->autorelease());
}

// A queued answer, else a person's through the dialog; a driven process
// without an answer queued takes the first button rather than wait.
NSModalResponse NSAlert::runModal() {
  NSModalResponse answer = NSAlertFirstButtonReturn;
  const bool queued = TakeQueuedAnswer(&answer);
  // Opening the display comes last, so it is attempted only when a dialog is wanted. If it fails,
  // the first button is the answer.
  const bool dialog = !queued && (!platform::IsDrivenProcess() || g_dialogs_for_testing) &&
                      platform::OpenNativeDisplay();
  // Code running during the dialog may release the alert, which is still read for the journal
  // below.
  retain();
  if (dialog) answer = platform::RunAlertDialog(this);
  // An alert without buttons counts as having one. With two buttons the first code and the next
  // are valid; another value is logged but still returned unchanged.
  const NSInteger button_count = buttons_.empty() ? 1 : static_cast<NSInteger>(buttons_.size());
  if (answer < NSAlertFirstButtonReturn || answer >= NSAlertFirstButtonReturn + button_count) {
    platform::LogPlatformError("AppKit", "runModal: the queued answer " + std::to_string(answer) +
                                             " names no button of this alert");
  }
  Json::Value entry(Json::objectValue);
  entry["kind"] = "alert";
  entry["message"] = TextOf(messageText());
  entry["informative"] = TextOf(informativeText());
  entry["style"] = static_cast<Json::UInt>(style_);
  entry["buttons"] = Json::Value(Json::arrayValue);
  for (NSButton* button : buttons_) entry["buttons"].append(TextOf(button->title()));
  entry["answer"] = static_cast<Json::Int64>(answer);
  platform::PlatformJournal::Record(entry);
  release();
  return answer;
}

namespace platform {

bool IsDrivenProcess() { return g_driven || IsUnattended(); }

void MarkProcessDriven() { g_driven = true; }

void ShowAlertDialogsForTesting() { g_dialogs_for_testing = true; }

void QueueAlertAnswers(const std::vector<NSInteger>& answers) {
  MarkProcessDriven();
  AnswerQueue& queue = Answers();
  std::lock_guard<std::mutex> guard(queue.lock);
  // Appended behind answers still waiting, so several calls add up in order.
  queue.answers.insert(queue.answers.end(), answers.begin(), answers.end());
}

void ClearAlertAnswers() {
  MarkProcessDriven();
  AnswerQueue& queue = Answers();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.answers.clear();
}

}  // namespace platform
