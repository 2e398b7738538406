// The library's two entry functions, its only exported symbols.
#include <cstdio>
#include <new>

#include "RZTInterface.h"
#include "SubstituteEngine.h"

// The pointer must have been made from an IEngineCallback*, because the cast back from void*
// checks nothing.
RZTInterface* RZTInterface::Create(void* callback, const char* cache_name) {
  if (callback == nullptr) {
    std::fprintf(stderr, "[rzt] Create refused: no callback table\n");
    return nullptr;
  }
  // A null name becomes an empty string, as std::string cannot be built from null; nothrow gives
  // null when the engine's own allocation fails.
  return new (std::nothrow)
      rzt::SubstituteEngine(static_cast<IEngineCallback*>(callback),
                            cache_name == nullptr ? std::string() : cache_name);
}

// Null is accepted, since delete ignores it.
void RZTInterface::Destroy(RZTInterface*& engine) {
  delete engine;
  engine = nullptr;
}
