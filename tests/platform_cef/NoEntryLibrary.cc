// A real shared library that lacks the framework's entry table.
extern "C" int cef_test_not_the_framework() { return 0; }
