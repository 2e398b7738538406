/*
 * Checks that creating and releasing power assertions returns the right codes and leaves matching
 * records in the platform journal. Both tests clear the journal first, because its records are
 * shared across the process, then call the IOKit functions and read the "power_assertion" records
 * back through PowerEntries. Checks address records by index, so the order of the calls matters.
 */
#include "IOKit/pwr_mgt/IOPMLib.h"
#include "PlatformJournal.h"
#include "gtest/gtest.h"

namespace {

Json::Value PowerEntries() {
  Json::Value result(Json::arrayValue);
  // Keeps journal order while dropping other kinds, so an index in the result follows the order of
  // the assertion calls.
  for (const auto& entry : platform::PlatformJournal::Entries())
    if (entry["kind"].asString() == "power_assertion") result.append(entry);
  return result;
}

TEST(IOPMLibTest, CreateAndReleaseAreRecorded) {
  platform::PlatformJournal::Clear();
  IOPMAssertionID first = 0;
  IOPMAssertionID second = 0;
  ASSERT_EQ(kIOReturnSuccess, IOPMAssertionCreateWithName(
                                  kIOPMAssertionTypePreventUserIdleDisplaySleep,
                                  kIOPMAssertionLevelOn, CFSTR("Describe Activity Type"), &first));
  ASSERT_EQ(kIOReturnSuccess,
            IOPMAssertionCreateWithName(kIOPMAssertionTypeNoDisplaySleep, kIOPMAssertionLevelOn,
                                        CFSTR("other"), &second));
  EXPECT_NE(0U, first);
  EXPECT_NE(first, second);
  EXPECT_EQ(kIOReturnSuccess, IOPMAssertionRelease(first));
  EXPECT_EQ(kIOReturnNotFound, IOPMAssertionRelease(first));
  EXPECT_EQ(kIOReturnSuccess, IOPMAssertionRelease(second));

  const Json::Value entries = PowerEntries();
  // Two creates and two successful releases make four records; the refused second release of the
  // first id adds none. Index 0 is the first create and index 2 its release.
  ASSERT_EQ(4U, entries.size());
  EXPECT_EQ("PreventUserIdleDisplaySleep", entries[0]["type"].asString());
  EXPECT_EQ("Describe Activity Type", entries[0]["name"].asString());
  EXPECT_TRUE(entries[0]["on"].asBool());
  EXPECT_EQ(first, entries[0]["id"].asUInt());
  EXPECT_FALSE(entries[2]["on"].asBool());
  EXPECT_EQ(first, entries[2]["id"].asUInt());
  // The release call passes just the id, so the name must have been kept from the create.
  EXPECT_EQ("Describe Activity Type", entries[2]["name"].asString());
}

TEST(IOPMLibTest, BadArgumentsAreRefusedAndNotRecorded) {
  platform::PlatformJournal::Clear();
  // A start value that shows, at the end, that no refused call wrote to the id.
  IOPMAssertionID id = 77;
  const CFStringRef type = kIOPMAssertionTypePreventUserIdleDisplaySleep;
  const CFStringRef name = CFSTR("n");
  EXPECT_EQ(kIOReturnBadArgument,
            IOPMAssertionCreateWithName(type, kIOPMAssertionLevelOn, name, nullptr));
  EXPECT_EQ(kIOReturnBadArgument,
            IOPMAssertionCreateWithName(CFSTR("NoSuchType"), kIOPMAssertionLevelOn, name, &id));
  EXPECT_EQ(kIOReturnBadArgument,
            IOPMAssertionCreateWithName(nullptr, kIOPMAssertionLevelOn, name, &id));
  EXPECT_EQ(kIOReturnBadArgument,
            IOPMAssertionCreateWithName(type, kIOPMAssertionLevelOn, nullptr, &id));
  EXPECT_EQ(kIOReturnBadArgument, IOPMAssertionCreateWithName(type, 7, name, &id));
  EXPECT_EQ(77U, id);
  EXPECT_EQ(kIOReturnNotFound, IOPMAssertionRelease(123456));
  EXPECT_EQ(0U, PowerEntries().size());
}

}  // namespace
