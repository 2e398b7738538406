// Test hooks of the plug-in host: conditions a real browser produces rarely.
#ifndef PLATFORM_PPAPI_HOST_HOSTTESTING_H_
#define PLATFORM_PPAPI_HOST_HOSTTESTING_H_

namespace ppapi_host {
namespace testing {

// The native image format: RGBA when true, BGRA (the default) when false.
// Flushed images are still reported as B, G, R, A.
void SetNativeFormatRgba(bool rgba);
// The next count image allocations fail (a null image).
void FailNextImages(int count);

}  // namespace testing
}  // namespace ppapi_host

#endif  // PLATFORM_PPAPI_HOST_HOSTTESTING_H_
