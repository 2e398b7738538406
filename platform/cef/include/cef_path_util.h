// Well-known folders and files of the running program.
#pragma once

#include "include/cef_base.h"

typedef enum {
  // The folder of the executable.
  PK_DIR_EXE,
  // The folder of the framework library.
  PK_DIR_MODULE,
  // The folder for temporary files.
  PK_DIR_TEMP,
  // The executable itself.
  PK_FILE_EXE,
  // The main bundle's Contents/Resources when the executable lies in
  // X.app/Contents/MacOS, else the executable's folder.
  PK_DIR_RESOURCES,
} cef_path_key_t;
typedef cef_path_key_t PathKey;

// Any thread. False (and `path` untouched) for an unknown key or when the
// framework is not loaded.
bool CefGetPath(PathKey key, CefString& path);
