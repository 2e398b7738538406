// The user messages between a browser's web view (the program) and its page
// in the engine's web process, and the data the web process starts with.
// Parameters are GVariant tuples; frame ids are the framework's.
#pragma once

namespace cef_webkit {
namespace messages {

// Program -> page.
// (i browser id, x main frame id, v browser extra info as a{sv} or empty maybe)
constexpr char kStart[] = "vantir.start";
// (x frame id, s code, s script url, i first line)
constexpr char kExecute[] = "vantir.execute";
// (s iframe element id or "", s script); the reply is (b ok, s json or error)
constexpr char kEvaluate[] = "vantir.evaluate";
// (b has element, s element id)
constexpr char kFocus[] = "vantir.focus";
// (x frame id, s url): a sub-frame's navigation
constexpr char kLoadUrl[] = "vantir.load-url";
// (s failed url, s url): navigates the frame elements whose document failed
// to load from the first address (they have no frame of their own here)
constexpr char kLoadUrlInFailedFrame[] = "vantir.load-url-in-failed-frame";

// (b on): the page's accessibility tree is reported from now on, or no more
constexpr char kAccessibility[] = "vantir.accessibility";
// (b on): the main document's content size is reported from now on, or no
// more
constexpr char kAutoResize[] = "vantir.auto-resize";

// Both ways: (s name, av arguments)
constexpr char kProcessMessage[] = "vantir.process-message";

// Page -> program.
// (i process id): the page took its start
constexpr char kReady[] = "vantir.ready";
// (x frame id, x parent id or 0, s name, s url): a frame appeared or changed
constexpr char kFrame[] = "vantir.frame";
// (x frame id)
constexpr char kFrameGone[] = "vantir.frame-gone";
// (x frame id, i severity, s message, s source, i line, s the document's title)
constexpr char kConsole[] = "vantir.console";
// (x frame id)
constexpr char kFocusedFrame[] = "vantir.focused-frame";
// (x frame id, b finished): a sub-frame's document started, or it and its
// own sub-frames finished loading
constexpr char kFrameLoad[] = "vantir.frame-load";
// (s title): the main document loaded with this title; the engine may tell
// its title later than its load's end
constexpr char kTitle[] = "vantir.title";
// (s "open" | "data" | "close", i stream key, i sample rate, i channels,
// ay the block's float planes one after the other): the page's audio
constexpr char kAudio[] = "vantir.audio";
// (s json): the main document's accessibility tree events, as the
// framework's accessibility handler gets them
constexpr char kAccessibilityTree[] = "vantir.accessibility-tree";
// (i width, i height): the main document's content size changed, in CSS
// pixels
constexpr char kContentSize[] = "vantir.content-size";

}  // namespace messages

// The initialisation data of every web process: an a{sv} with these keys.
namespace web_process {
constexpr char kFrameworkLibrary[] = "framework-library";  // s
constexpr char kHelperExecutable[] = "helper-executable";  // s
constexpr char kRendererModule[] = "renderer-module";      // s, "" for the program's own
constexpr char kArgv[] = "argv";                           // as
constexpr char kExtraInfo[] = "extra-info";                // av
constexpr char kLogFile[] = "log-file";                    // s
constexpr char kLogSeverity[] = "log-severity";            // i
// The secret of the request tags ("" when the proxy does not run).
constexpr char kRequestTagSecret[] = "request-tag-secret";  // s
}  // namespace web_process

}  // namespace cef_webkit
