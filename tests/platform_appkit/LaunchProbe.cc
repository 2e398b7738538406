// Started by the workspace tests: writes its arguments to the file named
// by the first one, one argument per line after a count, then exits.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream out(argv[1], std::ios::binary);
  out << (argc - 2) << "\n";
  for (int i = 2; i < argc; ++i) out << argv[i] << "\n";
  return out ? 0 : 1;
}
