/*
 * Holds a command line as a program plus an ordered list of classified elements, and answers
 * switch and argument queries by scanning that list. Raw input, from the process, an argv array or
 * a string, is first cut into words; InitFromWords then takes the first as the program and has
 * Parse classify the rest. Later additions go straight into the list with their kind already set.
 * Public methods that touch the state take lock_ and, if they modify it, ask Refused first; the
 * private helpers rely on the lock being held. SetReadOnly is the exception, as it can also lift
 * the read-only state.
 */
#include "framework/CommandLineImpl.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/FrameworkLog.h"

namespace cef_framework {

namespace {

// Plain arrays: these outlive static destruction.
constexpr char16_t kTerminator[] = u"--";

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

}  // namespace

CommandLineImpl::CommandLineImpl() : read_only_(false) {}

CefRefPtr<CommandLineImpl> CommandLineImpl::FromProcess() {
  CefRefPtr<CommandLineImpl> line = new CommandLineImpl();
  // If the file cannot be read, raw stays empty and the result has an empty program and no
  // elements.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> words;
  size_t start = 0;
  while (start < raw.size()) {
    // Arguments end in a NUL byte. Two NULs in a row give an empty word, which is kept so that
    // later words hold their position.
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    words.push_back(CefString(raw.substr(start, end - start)).ToString16());
    start = end + 1;
  }
  // The object is not shared yet; the lock is taken to meet the precondition of InitFromWords.
  std::lock_guard<std::mutex> guard(line->lock_);
  line->InitFromWords(words);
  return line;
}

void CommandLineImpl::SetReadOnly(bool read_only) {
  std::lock_guard<std::mutex> guard(lock_);
  read_only_ = read_only;
}

bool CommandLineImpl::IsValid() { return true; }

bool CommandLineImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

CefRefPtr<CefCommandLine> CommandLineImpl::Copy() {
  CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
  // Only the source needs locking, as nobody else can see the copy yet. The read-only flag is not
  // carried over, so the copy of a read-only line can be edited.
  std::lock_guard<std::mutex> guard(lock_);
  copy->program_ = program_;
  copy->elements_ = elements_;
  return copy.get();
}

void CommandLineImpl::InitFromArgv(int argc, const char* const* argv) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("InitFromArgv")) return;
  std::vector<std::u16string> words;
  // A null argv or a count of zero leaves no words, which clears the program and the elements.
  for (int i = 0; argv && i < argc; ++i) {
    // A null entry keeps its place as an empty word, so the program stays first.
    words.push_back(argv[i] ? CefString(argv[i]).ToString16() : std::u16string());
  }
  InitFromWords(words);
}

void CommandLineImpl::InitFromString(const CefString& command_line) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("InitFromString")) return;
  InitFromWords(SplitWords(command_line.ToString16()));
}

// Drops switches, arguments, terminator and wrapper words but keeps the program.
void CommandLineImpl::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("Reset")) return;
  elements_.clear();
}

void CommandLineImpl::GetArgv(std::vector<CefString>& argv) {
  std::lock_guard<std::mutex> guard(lock_);
  argv.clear();
  // The program takes index 0 even when it is empty, so the elements start at index 1.
  argv.push_back(program_);
  for (const Element& element : elements_) argv.push_back(element.text);
}

CefString CommandLineImpl::GetCommandLineString() {
  std::lock_guard<std::mutex> guard(lock_);
  std::u16string text = program_;
  // An empty program gets no separator after it, so the text does not begin with a space.
  bool first = program_.empty();
  for (const Element& element : elements_) {
    if (!first) text += u' ';
    text += element.text;
    first = false;
  }
  return text;
}

CefString CommandLineImpl::GetProgram() {
  std::lock_guard<std::mutex> guard(lock_);
  return program_;
}

void CommandLineImpl::SetProgram(const CefString& program) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("SetProgram")) return;
  program_ = program.ToString16();
}

bool CommandLineImpl::HasSwitches() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(elements_.begin(), elements_.end(),
                     [](const Element& e) { return e.kind == Kind::kSwitch; });
}

bool CommandLineImpl::HasSwitch(const CefString& name) {
  // Names are compared exactly, including case, and without their leading dashes.
  const std::u16string wanted = name.ToString16();
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(elements_.begin(), elements_.end(), [&wanted](const Element& e) {
    return e.kind == Kind::kSwitch && e.name == wanted;
  });
}

CefString CommandLineImpl::GetSwitchValue(const CefString& name) {
  const std::u16string wanted = name.ToString16();
  std::lock_guard<std::mutex> guard(lock_);
  // Searching from the back makes the last occurrence win: with "--a=1 --a=2" the value is "2". A
  // missing switch and one without a value both give an empty string; HasSwitch tells them apart.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (it->kind == Kind::kSwitch && it->name == wanted) return it->value;
  }
  return CefString();
}

void CommandLineImpl::GetSwitches(SwitchMap& switches) {
  std::lock_guard<std::mutex> guard(lock_);
  switches.clear();
  for (const Element& element : elements_) {
    // Later elements overwrite earlier ones, which agrees with GetSwitchValue on repeated
    // switches.
    if (element.kind == Kind::kSwitch) switches[element.name] = element.value;
  }
}

void CommandLineImpl::AppendSwitch(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("AppendSwitch")) return;
  InsertSwitch(name.ToString16(), std::u16string(), false);
}

void CommandLineImpl::AppendSwitchWithValue(const CefString& name, const CefString& value) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("AppendSwitchWithValue")) return;
  InsertSwitch(name.ToString16(), value.ToString16(), true);
}

bool CommandLineImpl::HasArguments() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(elements_.begin(), elements_.end(),
                     [](const Element& e) { return e.kind == Kind::kArgument; });
}

void CommandLineImpl::GetArguments(ArgumentList& arguments) {
  std::lock_guard<std::mutex> guard(lock_);
  arguments.clear();
  for (const Element& element : elements_) {
    if (element.kind == Kind::kArgument) arguments.push_back(element.text);
  }
}

void CommandLineImpl::AppendArgument(const CefString& argument) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("AppendArgument")) return;
  // The text is not parsed, so it counts as an argument even when it starts with a dash, and it
  // goes to the very end, after any terminator.
  elements_.push_back(Element{Kind::kArgument, argument.ToString16(), {}, {}});
}

void CommandLineImpl::PrependWrapper(const CefString& wrapper) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Refused("PrependWrapper")) return;
  const std::vector<std::u16string> words = SplitWords(wrapper.ToString16());
  // A blank wrapper changes nothing; words[0] below needs at least one word.
  if (words.empty()) return;
  std::vector<Element> front;
  // The wrapper's own options and the old program become kWrapper elements, which switch and
  // argument queries pass over. With program "app" and wrapper "wrap -x", the program becomes
  // "wrap" and the list starts with "-x", "app", while HasSwitch("x") is not affected by it.
  for (size_t i = 1; i < words.size(); ++i) front.push_back(Element{Kind::kWrapper, words[i], {}, {}});
  if (!program_.empty()) front.push_back(Element{Kind::kWrapper, program_, {}, {}});
  elements_.insert(elements_.begin(), front.begin(), front.end());
  program_ = words[0];
}

// Classifies one word. After a terminator everything is an argument; before it, one or two leading
// dashes make a switch, and a lone "-" is an argument.
CommandLineImpl::Element CommandLineImpl::Parse(const std::u16string& text, bool switches_ended) {
  const Element argument{Kind::kArgument, text, {}, {}};
  if (switches_ended) return argument;
  if (text == kTerminator) return Element{Kind::kTerminator, text, {}, {}};
  size_t prefix = 0;
  if (StartsWith(text, kTerminator)) {
    prefix = 2;
  } else if (text.size() > 1 && text[0] == u'-') {
    prefix = 1;
  } else {
    return argument;
  }
  // Only the first equals sign separates: "--lang=en=x" has it at index 6, which gives the name
  // "lang" and the value "en=x".
  const size_t equals = text.find(u'=', prefix);
  const std::u16string name = text.substr(prefix, equals == std::u16string::npos ? std::u16string::npos
                                                                               : equals - prefix);
  // A word such as "--=x" has no name to look up and stays an argument.
  if (name.empty()) return argument;
  const std::u16string value =
      equals == std::u16string::npos ? std::u16string() : text.substr(equals + 1);
  return Element{Kind::kSwitch, text, name, value};
}

// Splits at runs of white space, so no empty words come out. Quotes have no special meaning and
// stay in the words.
std::vector<std::u16string> CommandLineImpl::SplitWords(const std::u16string& text) {
  std::vector<std::u16string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsSpace(text[pos])) ++pos;
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  return words;
}

// Returns true, after logging, when the caller must leave the state untouched. Modifying methods
// call it under the same lock as the change, so the flag cannot switch in between.
bool CommandLineImpl::Refused(const char* operation) const {
  if (!read_only_) return false;
  FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                      std::string(operation) + " refused: the command line is read-only");
  return true;
}

void CommandLineImpl::InitFromWords(const std::vector<std::u16string>& words) {
  program_.clear();
  elements_.clear();
  if (words.empty()) return;
  program_ = words[0];
  bool switches_ended = false;
  for (size_t i = 1; i < words.size(); ++i) {
    elements_.push_back(Parse(words[i], switches_ended));
    // Once set this stays set, so a second "--" is parsed as an argument and not as another
    // terminator.
    switches_ended = switches_ended || elements_.back().kind == Kind::kTerminator;
  }
}

void CommandLineImpl::InsertSwitch(const std::u16string& name, const std::u16string& value,
                                   bool has_value) {
  // An equals sign in the name would move the split between name and value if the text were parsed
  // again.
  if (name.empty() || name.find(u'=') != std::u16string::npos) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "switch refused: invalid name \"" + CefString(name).ToString() + "\"");
    return;
  }
  // has_value separates "--a=" from "--a": both store an empty value, but the text differs.
  const std::u16string text = u"--" + name + (has_value ? u"=" + value : std::u16string());
  const Element element{Kind::kSwitch, text, name, value};
  // A switch placed behind the terminator would read as an argument when the line is parsed again.
  // Adding "a" to "app -- file" gives "app --a -- file"; without a terminator find_if returns
  // end() and the switch goes last.
  auto terminator = std::find_if(elements_.begin(), elements_.end(),
                                 [](const Element& e) { return e.kind == Kind::kTerminator; });
  elements_.insert(terminator, element);
}

}  // namespace cef_framework
