// Basic types and constants shared by every Foundation and AppKit header.
#pragma once

#include <cstddef>
#include <limits>

class NSObject;

using id = NSObject*;
typedef bool BOOL;
constexpr BOOL YES = true;
constexpr BOOL NO = false;
constexpr std::nullptr_t nil = nullptr;

typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;

constexpr NSInteger NSIntegerMax = std::numeric_limits<NSInteger>::max();
constexpr NSUInteger NSUIntegerMax = std::numeric_limits<NSUInteger>::max();
constexpr NSInteger NSNotFound = NSIntegerMax;
