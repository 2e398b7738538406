// Record of every call the engine receives, in order: kept in memory for
// tests in the same process, and appended one line per call to the file that
// RZT_JOURNAL_FILE names, for tests that drive the whole program.
#ifndef RZT_JOURNAL_H_
#define RZT_JOURNAL_H_

#include <mutex>
#include <string>
#include <vector>

namespace rzt {

class Journal {
 public:
  static Journal& Instance();

  // One line: the operation, then its arguments when there are any.
  void Record(const std::string& operation, const std::string& arguments = std::string());
  std::vector<std::string> Lines() const;
  void Clear();

  // A caller's text made safe for one line: control characters escaped, null
  // read as empty.
  static std::string Text(const char* text);

 private:
  Journal() = default;
  static void AppendToFile(const std::string& line);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace rzt

#endif  // RZT_JOURNAL_H_
