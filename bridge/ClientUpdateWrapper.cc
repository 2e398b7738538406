/*
 * Runs one update check and passes its outcome to the page and to a separately launched updater.
 * CheckUpdate picks the URL, makes sure a watch is running, records the parent window's frame and
 * then blocks until the check thread is done. That thread fetches the reply, cuts six tagged
 * values out of it, compares versions, reports through m_pCallback and, unless only checking, has
 * BeginUpdate copy and launch the updater. The watch is a detached thread that works on a shared
 * WatchState instead of the checker, and its report returns through a UI task.
 */
#include "ClientUpdateWrapper.h"

#include <libproc.h>
#include <syslog.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKit/NSWorkspace.h"
#include "ConfigParserWrapper.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSMutableArray.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLConnection.h"
#include "Foundation/NSURLRequest.h"
#include "KOVJsNativeWrapper.h"
#include "LogExcerpt.h"
#include "ProtocolString.h"
#include "UiTask.h"
#include "Utility.h"
#include "easylogging++.h"

namespace {

// Compared with the short command name of running processes; its 10 characters fit into MAXCOMLEN,
// so it is compared whole.
const char kUpdaterProcessName[] = "dwlUpdater";
const char kAmp[] = "-amp-";

// The six tags of the server's reply, all required, in the order read.
enum ReplyTag { kVer, kZipUrl, kZipMd5, kNewVer, kNewUrl, kNewMd5, kTagCount };
// Must keep the order of ReplyTag: DoCheckInternal uses one index for both the tag and its value.
const char* const kReplyTags[kTagCount] = {"ver", "zipurl", "zipmd5", "newver", "newurl", "newmd5"};

// The value starts empty, so a key for which nothing is written reads as empty; an empty "Version"
// then compares as 0.0.0.
std::string ReadConfig(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, or the loop would never end.
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

// Token values hide behind the "-amp-" that stands for "&" in a login-URL
// argument too; each piece between two is redacted as a text of its own.
std::string Redacted(const std::string& text) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t marker = text.find(kAmp, start);
    // After the last marker the length is npos - start, which substr cuts down to the rest of the
    // text. "a=1-amp-b=2" is redacted as "a=1" and "b=2", and LogExcerpt sees the text only after
    // that.
    out += client::RedactToken(text.substr(start, marker - start));
    if (marker == std::string::npos) return client::LogExcerpt(out);
    out += kAmp;
    // sizeof counts the terminating null, so one less skips exactly the five characters of the
    // marker.
    start = marker + sizeof(kAmp) - 1;
  }
}

// "?HHMMSS" of the local time, 24-hour clock.
std::string TimeSuffix() {
  const time_t now = time(nullptr);
  struct tm local;
  // The result goes into a local struct, not into the static buffer that localtime shares between
  // threads.
  localtime_r(&now, &local);
  // 09:05:07 gives "?090507", seven characters and the null.
  char text[16];
  snprintf(text, sizeof(text), "?%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The leading decimal number of a version part, as a C library conversion
// reads it (0 without digits; clamped, never overflowing).
long long PartValue(const std::string& part) { return strtoll(part.c_str(), nullptr, 10); }

std::vector<long long> VersionParts(const char* text) {
  std::vector<long long> parts(3, 0);
  const std::string version = text ? text : "";
  size_t start = 0;
  // start may equal the size: after the dot in "1." the remaining part is empty and reads as 0.
  for (int i = 0; i < 3 && start <= version.size(); ++i) {
    const size_t dot = version.find('.', start);
    parts[i] = PartValue(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The server's reply as text; empty when there is none (unreachable, no
// body, not UTF-8).
std::string FetchReply(const std::string& url) {
  NSString* text = NSString::stringWithUTF8String(url.c_str());
  // Text that is not UTF-8 or not a well-formed URL gives null here, and the check then ends as if
  // the server had not answered.
  NSURL* address = text ? NSURL::URLWithString(text) : nullptr;
  if (address == nullptr) return std::string();
  NSError* error = nullptr;
  // Blocks the check thread, and with it the caller of CheckUpdate. No response object is
  // requested, so the HTTP status plays no part; an error page comes back as text and is stopped
  // by its missing tags.
  NSData* data = NSURLConnection::sendSynchronousRequest_returningResponse_error(
      NSURLRequest::requestWithURL(address), nullptr, &error);
  if (data == nullptr) {
    LOG(WARNING) << "update check failed: "
                 << client::LogExcerpt(error ? error->localizedDescription()->stdString() : "");
    return std::string();
  }
  NSString* body = NSString::stringWithUTF8String(data->Bytes().c_str());
  return body ? body->stdString() : std::string();
}

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

ClientUpdateWrapper::ClientUpdateWrapper()
    : m_bCheckOnly(false),
      m_bPromptBeforeUpdate(true),
      m_bPromptNoUpdate(false),
      m_pCallback(nullptr),
      m_pParentView(nullptr),
      m_ParentFrame(NSMakeRect(0, 0, 0, 0)) {}

ClientUpdateWrapper::~ClientUpdateWrapper() {
  // The watch goes on by itself until the updater has gone, but reports
  // nothing more.
  if (m_hWatchThread) StopWatch(*m_hWatchThread);
}

void ClientUpdateWrapper::StopWatch(WatchState& watch) {
  // Waits for a watch that is just posting its report. Once the lock is released, the watch sees
  // the flag and posts nothing.
  std::lock_guard<std::mutex> guard(watch.m_StopLock);
  watch.m_bStopped = true;
}

void ClientUpdateWrapper::CheckUpdate(bool test, std::string pageUrl, bool checkOnly) {
  // An empty URL keeps the one from an earlier call.
  if (!pageUrl.empty()) m_PageUrl = pageUrl;
  m_bCheckOnly = checkOnly;
  m_UpdateUrl = test ? ReadConfig("TestURL") + TimeSuffix() : ReadConfig("UpdateURL");

  // A watch still running is shared by later checks. A finished one is replaced, and stopped
  // first, so that a report of it still queued for the UI thread is dropped by ReportWatchEnd.
  if (!m_hWatchThread || !m_hWatchThread->m_bRunning) {
    if (m_hWatchThread) StopWatch(*m_hWatchThread);
    m_hWatchThread = std::make_shared<WatchState>();
    m_hWatchThread->m_pOwner = this;
    std::thread(CheckUpdaterProcessThread, m_hWatchThread).detach();
  }
  LOG(INFO) << "update url: [" << client::LogExcerpt(m_UpdateUrl) << "]";

  NSView* view = static_cast<NSView*>(m_pParentView);
  NSWindow* window = view ? view->window() : nullptr;
  // Without a view or window the updater gets 0 for all four frame values.
  m_ParentFrame = window ? window->frame() : NSMakeRect(0, 0, 0, 0);

  // The immediate join keeps the two threads from using the members at the same time. If the
  // caller is the UI thread, a task posted there by the check runs only after this call has
  // returned.
  std::thread(updateThread, this).join();
}

void ClientUpdateWrapper::updateThread(ClientUpdateWrapper* checker) {
  // A new thread has no autorelease pool, and the Foundation objects made during the check need
  // one.
  NSAutoreleasePool* pool = new NSAutoreleasePool();
  checker->DoCheckInternal();
  pool->drain();
}

void ClientUpdateWrapper::DoCheckInternal() {
  const std::string reply = FetchReply(m_UpdateUrl);
  syslog(LOG_INFO, "update reply: %s", client::LogExcerpt(reply).c_str());

  std::string values[kTagCount];
  for (int i = 0; i < kTagCount; ++i) {
    getTextByValue(reply, kReplyTags[i], values[i]);
    // getTextByValue leaves a missing tag's value empty. A value that is just its own opening tag,
    // as in "<ver><ver></ver>", counts as missing too. One such tag ends the check without a
    // callback or an updater.
    if (values[i].empty() || values[i] == "<" + std::string(kReplyTags[i]) + ">") return;
  }
  const std::string local = ReadConfig("Version");
  const std::string& ver = values[kVer];
  const std::string& newver = values[kNewVer];

  // The base version is tested first and wins. With ver 1.0.0 and newver 1.1.0, a local 0.9.0
  // takes the base package, forced, with "0.9.0,1.1.0"; a local 1.0.0 falls to the second branch
  // and takes the new package, unforced; a local 1.1.0 reaches the last branch with "1.1.0,1.1.0".
  if (CompareVer(ver.c_str(), local.c_str()) == 1) {
    LOG(INFO) << "baseZipUrl: [" << client::LogExcerpt(values[kZipUrl]) << "] baseMD5: ["
              << client::LogExcerpt(values[kZipMd5]) << "]";
    if (m_pCallback) m_pCallback->cbVersionCheckDone(true, ver);
    if (!m_bCheckOnly) BeginUpdate(values[kZipUrl], values[kZipMd5], true, local + "," + newver);
  } else if (CompareVer(newver.c_str(), local.c_str()) == 1) {
    LOG(INFO) << "newZipUrl: [" << client::LogExcerpt(values[kNewUrl]) << "] newMD5: ["
              << client::LogExcerpt(values[kNewMd5]) << "]";
    if (m_pCallback) m_pCallback->cbVersionCheckDone(true, newver);
    if (!m_bCheckOnly) BeginUpdate(values[kNewUrl], values[kNewMd5], false, local + "," + newver);
  } else {
    if (m_pCallback) m_pCallback->cbVersionCheckDone(false, local);
    // The updater decides itself, with the prompt flags, whether to say so.
    if (!m_bCheckOnly) BeginUpdate(values[kNewUrl], values[kNewMd5], false, local + "," + local);
  }
}

void ClientUpdateWrapper::getTextByValue(const std::string& reply, const std::string& tag,
                                         std::string& text) {
  // Cleared first, so that no early return leaves an older value behind.
  text.clear();
  const std::string open = "<" + tag + ">";
  const size_t begin = reply.find(open);
  const size_t end = reply.find("</" + tag + ">");
  if (begin == std::string::npos || end == std::string::npos || begin >= end) return;
  const size_t value = begin + open.size();
  // For "<ver>1.2.0</ver>" the value starts at 5 and the closing tag at 10, so five characters are
  // taken.
  if (value <= end) text = reply.substr(value, end - value);
}

// The first differing part decides, as a number: 1.10.0 is newer than 1.9.0 because 10 > 9, where
// a text comparison would say the opposite.
int ClientUpdateWrapper::CompareVer(const char* a, const char* b) {
  const std::vector<long long> left = VersionParts(a);
  const std::vector<long long> right = VersionParts(b);
  for (int i = 0; i < 3; ++i) {
    if (left[i] != right[i]) return left[i] > right[i] ? 1 : 2;
  }
  return 0;
}

std::vector<std::string> ClientUpdateWrapper::UpdaterArguments(const std::string& packageUrl,
                                                               const std::string& md5, bool forced,
                                                               const std::string& versionInfo) const {
  std::string bundle;
  Utility::getAppPath(bundle);
  // Has to stay the directory that BeginUpdate creates, since the package is to be saved there.
  const std::string temp = bundle + "/Contents/Frameworks/temp/";
  const std::string page = m_PageUrl.empty() ? std::string() : client::LoginUrlArgument(m_PageUrl);
  // Frame values lose their fraction, 100.7 becoming 100. Without a page URL the argument is still
  // passed, as a bare "-pagecallparam=".
  return {
      "-url=" + packageUrl,
      "-md5=" + md5,
      "-pagecallparam=" + page,
      "-forcedupdate=" + Flag(forced),
      "-zipsavepath=" + temp + "update.zip",
      "-version_info=" + versionInfo,
      "-prompt_before_update=" + Flag(m_bPromptBeforeUpdate),
      "-prompt_no_update=" + Flag(m_bPromptNoUpdate),
      "-parent_wnd_x=" + std::to_string(static_cast<int>(m_ParentFrame.origin.x)),
      "-parent_wnd_y=" + std::to_string(static_cast<int>(m_ParentFrame.origin.y)),
      "-parent_wnd_width=" + std::to_string(static_cast<int>(m_ParentFrame.size.width)),
      "-parent_wnd_height=" + std::to_string(static_cast<int>(m_ParentFrame.size.height)),
  };
}

bool ClientUpdateWrapper::BeginUpdate(const std::string& packageUrl, const std::string& md5,
                                      bool forced, const std::string& versionInfo) {
  NSAutoreleasePool* pool = new NSAutoreleasePool();
  std::string bundle;
  Utility::getAppPath(bundle);
  const std::string temp = bundle + "/Contents/Frameworks/temp/";
  NSFileManager* files = NSFileManager::defaultManager();
  // With intermediate directories allowed, a directory that already exists is no error.
  files->createDirectoryAtPath_withIntermediateDirectories_attributes_error(
      platform::MakeString(temp), YES,
      NSDictionary::dictionaryWithObject_forKey(NSNumber::numberWithInt(0755),
                                                NSFilePosixPermissions),
      nullptr);

  // An earlier copy goes first: copying onto it would nest the new one
  // inside and leave the old one to be started.
  NSString* source = platform::MakeString(bundle + "/Contents/Frameworks/dwlUpdater.app");
  NSString* copy = platform::MakeString(temp + "dwlUpdater.app");
  if (files->fileExistsAtPath(copy)) files->removeItemAtPath_error(copy, nullptr);
  NSError* error = nullptr;
  const bool copied = files->copyItemAtPath_toPath_error(source, copy, &error);
  if (!copied)
    LOG(WARNING) << "the updater could not be copied: "
                 << client::LogExcerpt(error ? error->localizedDescription()->stdString() : "");

  if (!m_PageUrl.empty()) {
    // Has to come before UpdaterArguments, which reads m_PageUrl: "a=1&b=2" is handed over as
    // "a=1-amp-b=2". A later call finds no "&" left and changes nothing.
    ReplaceAll(m_PageUrl, "&", kAmp);
    LOG(INFO) << "url pass to Update.exe [" << Redacted(client::LoginUrlArgument(m_PageUrl))
              << "]";
  }
  const std::vector<std::string> args = UpdaterArguments(packageUrl, md5, forced, versionInfo);
  std::string joined;
  // Joined for the log only. The launch below passes the arguments as an array, so a space in a
  // path needs no quoting.
  for (const std::string& arg : args) joined += (joined.empty() ? "" : " ") + arg;
  LOG(INFO) << "download full cmdline: [" << Redacted(joined) << "]";

  // Only a complete fresh copy is started, never a stale one.
  if (copied) {
    NSMutableArray* arguments = NSMutableArray::array();
    for (const std::string& arg : args) arguments->addObject(platform::MakeString(arg));
    NSWorkspace::sharedWorkspace()->launchApplicationAtURL_options_configuration_error(
        NSURL::fileURLWithPath(copy), NSWorkspaceLaunchDefault,
        NSDictionary::dictionaryWithObject_forKey(arguments,
                                                  NSWorkspaceLaunchConfigurationArguments),
        nullptr);
  }
  pool->drain();
  return true;
}

bool ClientUpdateWrapper::isProcessRunning(const char* name) {
  // Without a buffer the call returns only an estimate of the number of processes.
  const int estimate = proc_listallpids(nullptr, 0);
  if (estimate <= 0) return false;
  // Room for processes started meanwhile.
  std::vector<int> pids(static_cast<size_t>(estimate) + 64);
  // Takes the buffer's size in bytes but returns a number of pids. A negative result on failure
  // skips the loop, and the answer is false.
  const int count =
      proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(int)));
  for (int i = 0; i < count; ++i) {
    proc_bsdinfo info;
    // A process that has ended since the listing, or that may not be inspected, gives a different
    // size and is passed over.
    if (proc_pidinfo(pids[i], PROC_PIDTBSDINFO, 0, &info, sizeof(info)) != sizeof(info)) continue;
    if (strncmp(info.pbi_comm, name, MAXCOMLEN) == 0) return true;
  }
  return false;
}

void ClientUpdateWrapper::CheckUpdaterProcessThread(std::shared_ptr<WatchState> watch) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Ends when the updater has gone or the watch is stopped; a stop is noticed after at most one
  // sleep and one scan.
  while (!watch->m_bStopped && isProcessRunning(kUpdaterProcessName))
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Cleared before the report, so that from here on CheckUpdate starts a new watch instead of
  // counting on this one.
  watch->m_bRunning = false;
  std::lock_guard<std::mutex> guard(watch->m_StopLock);
  if (watch->m_bStopped) return;
  // The checker and its callback belong to the UI thread; the report goes
  // there and finds out, in turn, whether they are still there.
  client::PostUiFunction([watch] { ReportWatchEnd(watch); });
}

void ClientUpdateWrapper::ReportWatchEnd(const std::shared_ptr<WatchState>& watch) {
  // m_bStopped is set on this same thread, so the owner cannot go between this test and its use
  // below.
  if (watch->m_bStopped) return;
  // Read only now, so a callback that UpdateClient has cleared in the meantime hears nothing.
  client::KOVJsNativeWrapper* callback = watch->m_pOwner->m_pCallback;
  if (callback) callback->cbUpdaterProcessRunningStateNotify(false);
}
