// Certificate revocation lists.
#pragma once

#include "include/internal/cef_string.h"

// Loads a revocation list file; the framework logs what it could not read.
void CefLoadCRLSetsFile(const CefString& path);
