/*
 * Keeps one atomic count that each constructor, the copying one included, raises and the
 * destructor lowers; assignment leaves it unchanged.
 */
#include "framework/LiveObject.h"

namespace cef_framework {

namespace {
std::atomic<int> g_live_objects{0};
}  // namespace

int LiveObject::Count() { return g_live_objects.load(); }

LiveObject::LiveObject() { g_live_objects.fetch_add(1); }

LiveObject::LiveObject(const LiveObject&) { g_live_objects.fetch_add(1); }

LiveObject::~LiveObject() { g_live_objects.fetch_sub(1); }

}  // namespace cef_framework
