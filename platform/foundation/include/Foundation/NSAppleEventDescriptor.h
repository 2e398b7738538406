// Apple events and their parameters, reduced to what URL events carry: an
// event class and id, and parameters by four-character keyword, each either
// a string or a nested descriptor.
#pragma once

#include <cstdint>
#include <map>

#include "Foundation/NSObject.h"

class NSString;

typedef std::uint32_t FourCharCode;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef FourCharCode AEKeyword;

namespace platform {
// "GURL" -> 'GURL' without multi-character literals.
constexpr FourCharCode FourCharCodeOf(const char (&code)[5]) {
  return (static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}
}  // namespace platform

constexpr AEEventClass kInternetEventClass = platform::FourCharCodeOf("GURL");
constexpr AEEventID kAEGetURL = platform::FourCharCodeOf("GURL");
constexpr AEKeyword keyDirectObject = platform::FourCharCodeOf("----");

class NSAppleEventDescriptor : public NSObject {
 public:
  NSAppleEventDescriptor() = default;
  ~NSAppleEventDescriptor() override;

  static NSAppleEventDescriptor* descriptorWithString(NSString* string);
  static NSAppleEventDescriptor* appleEventWithEventClass_eventID(AEEventClass event_class,
                                                                  AEEventID event_id);
  static NSAppleEventDescriptor* nullDescriptor();

  AEEventClass eventClass() const { return event_class_; }
  AEEventID eventID() const { return event_id_; }
  NSString* stringValue() const { return string_; }  // nil unless a string

  // nil when the event has no such parameter.
  NSAppleEventDescriptor* paramDescriptorForKeyword(AEKeyword keyword) const;
  void setParamDescriptor_forKeyword(NSAppleEventDescriptor* descriptor, AEKeyword keyword);

 private:
  AEEventClass event_class_ = 0;
  AEEventID event_id_ = 0;
  NSString* string_ = nullptr;                           // retained
  std::map<AEKeyword, NSAppleEventDescriptor*> params_;  // retained
};
