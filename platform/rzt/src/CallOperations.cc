/*
 * Turns a line of text into one call on the client's callback table. Run splits off the name,
 * finds its entry in a static table, parses the remaining text by the argument kinds listed there,
 * and passes the values to the entry's function through the link. Nothing is called until every
 * argument has parsed, and bad input comes back as a JSON error text.
 */
#include "CallOperations.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "JsonText.h"

namespace rzt {
namespace {

// The kind decides how a word is checked and which field of Arg receives it.
enum class ArgKind {
  kBool,
  kInt,
  kInt64,
  kFloat,
  kWord,  // one word
  kRest,  // everything left, spaces included; last only
};

// One parsed argument. Besides text, only the field that belongs to its kind is filled; the others
// keep their defaults.
struct Arg {
  bool flag = false;
  long long number = 0;
  float real = 0;
  std::string text;
};
using Args = std::vector<Arg>;

// One row of the table. The function reads its arguments by position without checking, so kinds
// must list them in the same order and number. A null function marks Result, which Run handles
// itself.
struct Operation {
  const char* name;
  std::vector<ArgKind> kinds;
  // Calls the operation; fills `result` when the operation gives one back.
  std::function<void(IEngineCallback&, const Args&, Json::Value* result)> call;
};

// Built on the first call and never changed, so the pointers that FindOperation returns stay
// valid.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"RunCefSucceed", {},
       [](IEngineCallback& c, const Args&, Json::Value*) { c.RunCefSucceed(); }},
      {"DispatchStatusEventAsync", {ArgKind::kWord, ArgKind::kRest},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         // These pointers reach into the argument list owned by Run and are good only while the
         // call lasts.
         c.DispatchStatusEventAsync(a[0].text.c_str(), a[1].text.c_str());
       }},
      {"DispatchMessageSync", {ArgKind::kWord, ArgKind::kRest},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         c.DispatchMessageSync(a[0].text.c_str(), a[1].text.c_str());
       }},
      {"QuitApp", {},
       [](IEngineCallback& c, const Args&, Json::Value*) { c.QuitApp(); }},
      {"ToggleFullscreen", {ArgKind::kBool, ArgKind::kBool, ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         c.ToggleFullscreen(a[0].flag, a[1].flag, a[2].flag);
       }},
      {"SetEnterClass", {ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) { c.SetEnterClass(a[0].flag); }},
      {"SetMinimize", {ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) { c.SetMinimize(a[0].flag); }},
      {"PowerOff", {},
       [](IEngineCallback& c, const Args&, Json::Value*) { c.PowerOff(); }},
      {"SetSmallClass", {ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) { c.SetSmallClass(a[0].flag); }},
      {"ModifyZoom", {ArgKind::kFloat},
       [](IEngineCallback& c, const Args& a, Json::Value*) { c.ModifyZoom(a[0].real); }},
      {"Show", {ArgKind::kInt},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         // The cast loses nothing, since kInt has been limited to the range of int.
         c.Show(static_cast<int>(a[0].number));
       }},
      {"SetWindowStyle", {ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) { c.SetWindowStyle(a[0].flag); }},
      {"SetWindowTitle", {ArgKind::kRest},
       [](IEngineCallback& c, const Args& a, Json::Value*) { c.SetWindowTitle(a[0].text.c_str()); }},
      {"SwitchLanguage", {ArgKind::kWord, ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         c.SwitchLanguage(a[0].text.c_str(), a[1].flag);
       }},
      {"FlashNoActiveWindow", {ArgKind::kRest},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         c.FlashNoActiveWindow(a[0].text.c_str());
       }},
      {"Result", {ArgKind::kInt64, ArgKind::kRest}, nullptr},
      {"SetLocalRecordState", {ArgKind::kBool, ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         c.SetLocalRecordState(a[0].flag, a[1].flag);
       }},
      {"StartAttentionDetection", {},
       [](IEngineCallback& c, const Args&, Json::Value*) { c.StartAttentionDetection(); }},
      {"GetFullscreenState", {},
       [](IEngineCallback& c, const Args&, Json::Value* result) {
         *result = c.GetFullscreenState();
       }},
      {"SetCefWindowState",
       {ArgKind::kInt, ArgKind::kInt, ArgKind::kInt, ArgKind::kInt, ArgKind::kBool, ArgKind::kBool,
        ArgKind::kBool, ArgKind::kBool},
       [](IEngineCallback& c, const Args& a, Json::Value*) {
         // Width and height come first, then the minimum width and height, then the four flags, as
         // in the interface.
         c.SetCefWindowState(static_cast<int>(a[0].number), static_cast<int>(a[1].number),
                             static_cast<int>(a[2].number), static_cast<int>(a[3].number),
                             a[4].flag, a[5].flag, a[6].flag, a[7].flag);
       }},
  };
  return operations;
}

// Names must match exactly, case included; null means that there is no such operation.
const Operation* FindOperation(const std::string& name) {
  for (const Operation& operation : Operations()) {
    if (name == operation.name) return &operation;
  }
  return nullptr;
}

// Just these four spellings count: "True" or "yes" is an error, not false.
bool ParseBool(const std::string& word, Arg* arg) {
  if (word == "1" || word == "true") {
    arg->flag = true;
  } else if (word == "0" || word == "false") {
    arg->flag = false;
  } else {
    return false;
  }
  return true;
}

bool ParseInteger(const std::string& word, long long low, long long high, Arg* arg) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not reset it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  // The whole word must be used up, so "12x" fails. "3000000000" fails as kInt but passes as
  // kInt64.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  arg->number = value;
  return true;
}

bool ParseFloat(const std::string& word, Arg* arg) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(word.c_str(), &end);
  // strtof also accepts "nan" and "inf", which the finite test turns away.
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
  arg->real = value;
  return true;
}

bool ParseWord(ArgKind kind, const std::string& word, Arg* arg) {
  arg->text = word;
  switch (kind) {
    case ArgKind::kBool: return ParseBool(word, arg);
    case ArgKind::kInt: return ParseInteger(word, INT_MIN, INT_MAX, arg);
    case ArgKind::kInt64: return ParseInteger(word, LLONG_MIN, LLONG_MAX, arg);
    case ArgKind::kFloat: return ParseFloat(word, arg);
    // Two spaces in a row produce an empty word, which is refused here; the number and boolean
    // parsers refuse it too.
    case ArgKind::kWord: return !word.empty();
    case ArgKind::kRest: return true;
  }
  return false;
}

// Splits `text` (what follows the name) by `kinds`; an error message, or
// empty when the arguments fit.
std::string ParseArgs(const std::string& text, const std::vector<ArgKind>& kinds, Args* args) {
  // Start of the next unread argument; it never exceeds text.size(), so the substr calls below
  // cannot throw. For "1 0 1" with three booleans it goes 0, 2, 4, 5.
  size_t pos = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    Arg arg;
    // This kind accepts nothing at all, so "SetWindowTitle" alone passes an empty title. It takes
    // the text to its end, hence its place as the last kind.
    if (kinds[i] == ArgKind::kRest) {
      arg.text = text.substr(pos);
      pos = text.size();
      args->push_back(arg);
      continue;
    }
    if (pos >= text.size()) return "missing argument " + std::to_string(i + 1);
    // Without a further space, find returns npos and the min makes the word end with the text.
    const size_t end = std::min(text.find(' ', pos), text.size());
    const std::string word = text.substr(pos, end - pos);
    if (!ParseWord(kinds[i], word, &arg)) {
      return "bad argument " + std::to_string(i + 1) + ": '" + word + "'";
    }
    args->push_back(arg);
    // Skips exactly one separator. A single space after the last word is therefore tolerated,
    // while anything beyond it counts as a surplus argument.
    pos = end < text.size() ? end + 1 : end;
  }
  if (pos < text.size()) return "too many arguments";
  return std::string();
}

std::string OkText(const std::string& name, const Json::Value& result) {
  Json::Value value(Json::objectValue);
  value["ok"] = true;
  value["call"] = name;
  // Null means that the operation gave nothing back. A false from GetFullscreenState is not null
  // and does appear in the answer.
  if (!result.isNull()) value["result"] = result;
  return JsonText(value);
}

}  // namespace

std::string CallOperations::Run(const std::string& text, CallbackLink& link) {
  const size_t space = text.find(' ');
  // Without a space, npos makes this the whole text.
  const std::string name = text.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : text.substr(space + 1);
  const Operation* operation = FindOperation(name);
  if (operation == nullptr) return ErrorText("unknown operation: '" + name + "'");
  Args args;
  const std::string error = ParseArgs(rest, operation->kinds, &args);
  if (!error.empty()) return ErrorText(name + ": " + error);

  // The id and text have been parsed by now, so both arguments exist.
  if (operation->call == nullptr) {
    // Result goes through the link so that it, too, answers an id only once.
    const bool answered = link.Answer(args[0].number, args[1].text);
    return answered ? OkText(name, Json::Value()) : ErrorText(name + ": id already answered");
  }
  Json::Value result;
  // Invoke calls the function before it returns, so capturing these locals by reference is sound.
  link.Invoke([&](IEngineCallback& callback) { operation->call(callback, args, &result); });
  return OkText(name, result);
}

}  // namespace rzt
