// File operations: missing items, links that must not be followed, spaces,
// permissions and moves across file systems.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Foundation/Foundation.h"
#include "ProcessRunner.h"
#include "gtest/gtest.h"

namespace {

using platform_test::ModeOf;
using platform_test::ReadFile;
using platform_test::TempDir;
using platform_test::WriteFile;

// The result is autoreleased: callers don't release it, and the fixture's pool keeps it until the
// test is over.
NSString* S(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

// lstat looks at the entry itself, so a link whose target is gone still counts. A missing path
// gives false, which lets a test use this to show that a link was removed.
bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

class FileManagerTest : public ::testing::Test {
 protected:
  // The pool exists before the test body starts and is released after it ends, so paths and errors
  // autoreleased in between stay readable for the whole test.
  FileManagerTest() : pool_(new NSAutoreleasePool), files_(NSFileManager::defaultManager()) {}
  ~FileManagerTest() override { pool_->release(); }

  std::string In(const std::string& name) const { return dir_.path() + "/" + name; }

  NSAutoreleasePool* pool_;
  NSFileManager* files_;
  TempDir dir_{"file manager"};
  NSError* error_ = nullptr;
};

TEST_F(FileManagerTest, MissingItemsGiveNoSuchFileErrors) {
  EXPECT_FALSE(files_->removeItemAtPath_error(S(In("missing")), &error_));
  ASSERT_NE(nil, error_);
  EXPECT_TRUE(error_->domain()->isEqualToString(NSCocoaErrorDomain));
  EXPECT_EQ(NSFileNoSuchFileError, error_->code());
  EXPECT_NE(std::string::npos,
            std::string(error_->localizedDescription()->UTF8String()).find("missing"));

  // Cleared so that the check below sees an error set by the move and not the one left by the
  // removal.
  error_ = nullptr;
  EXPECT_FALSE(files_->moveItemAtPath_toPath_error(S(In("missing")), S(In("to")), &error_));
  ASSERT_NE(nil, error_);
  EXPECT_EQ(NSFileNoSuchFileError, error_->code());
  EXPECT_FALSE(files_->fileExistsAtPath(S(In("to"))));
  // No error object asked for: still just NO.
  EXPECT_FALSE(files_->removeItemAtPath_error(S(In("missing")), nullptr));
  EXPECT_FALSE(files_->removeItemAtPath_error(nil, nullptr));
}

TEST_F(FileManagerTest, RemovingATreeRemovesLinksButNotWhatTheyPointTo) {
  TempDir outside("outside");
  ASSERT_TRUE(WriteFile(outside.path() + "/keep me", "precious"));
  const std::string tree = In("tree with spaces");
  ASSERT_EQ(0, mkdir(tree.c_str(), 0700));
  ASSERT_EQ(0, mkdir((tree + "/sub dir").c_str(), 0700));
  ASSERT_TRUE(WriteFile(tree + "/sub dir/file", "x"));
  // One link sits at the top of the tree and one a level down, so both the first step and the
  // descent into subfolders are checked.
  ASSERT_EQ(0, symlink(outside.path().c_str(), (tree + "/link to outside").c_str()));
  ASSERT_EQ(0, symlink(outside.path().c_str(), (tree + "/sub dir/deeper link").c_str()));

  ASSERT_TRUE(files_->removeItemAtPath_error(S(tree), &error_));
  EXPECT_FALSE(files_->fileExistsAtPath(S(tree)));
  EXPECT_EQ("precious", ReadFile(outside.path() + "/keep me"));
}

TEST_F(FileManagerTest, RemovingALinkToAFolderRemovesOnlyTheLink) {
  TempDir outside("outside");
  ASSERT_TRUE(WriteFile(outside.path() + "/keep me", "precious"));
  const std::string link = In("link");
  ASSERT_EQ(0, symlink(outside.path().c_str(), link.c_str()));
  // The trailing slash must not make it look through the link.
  ASSERT_TRUE(files_->removeItemAtPath_error(S(link + "/"), &error_));
  // Asks about the entry itself, since the folder it pointed to is meant to remain.
  EXPECT_FALSE(IsLink(link));
  EXPECT_EQ("precious", ReadFile(outside.path() + "/keep me"));
}

TEST_F(FileManagerTest, MoveRenamesAndRefusesAnExistingDestination) {
  const std::string from = In("Plessor app");
  const std::string to = In("Contents dir/Plessor app");
  ASSERT_EQ(0, mkdir(from.c_str(), 0755));
  ASSERT_TRUE(WriteFile(from + "/payload", "data"));
  ASSERT_EQ(0, mkdir(In("Contents dir").c_str(), 0755));

  ASSERT_TRUE(files_->moveItemAtPath_toPath_error(S(from), S(to), &error_));
  EXPECT_FALSE(files_->fileExistsAtPath(S(from)));
  EXPECT_EQ("data", ReadFile(to + "/payload"));

  // A refused move must leave both sides as they were: the source is still there and the
  // destination keeps its payload.
  ASSERT_TRUE(WriteFile(In("other"), "other"));
  EXPECT_FALSE(files_->moveItemAtPath_toPath_error(S(In("other")), S(to), &error_));
  ASSERT_NE(nil, error_);
  EXPECT_EQ(NSFileWriteFileExistsError, error_->code());
  EXPECT_EQ("data", ReadFile(to + "/payload"));
  EXPECT_EQ("other", ReadFile(In("other")));
}

TEST_F(FileManagerTest, MoveAcrossFileSystemsCopiesTreeLinksAndPermissions) {
  struct stat here, shm;
  // A rename cannot cross file systems, so only a move between different devices needs the copying
  // that this test is about. Equal st_dev values mean one file system, where a plain rename would
  // do.
  if (stat("/dev/shm", &shm) != 0 || stat(dir_.path().c_str(), &here) != 0 ||
      here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  TempDir source_dir("cross fs");
  std::string source = source_dir.path() + "/moved tree";
  // The source has a temporary folder of its own, so its device is compared separately from that
  // of dir_.
  if (stat(source_dir.path().c_str(), &here) == 0 && here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "temporary folder is on /dev/shm";
  }
  char target_template[] = "/dev/shm/platform move XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(target_template));
  // Only the parent exists at this point, because a move onto an existing destination is refused.
  const std::string target = std::string(target_template) + "/moved tree";

  ASSERT_EQ(0, mkdir(source.c_str(), 0750));
  ASSERT_TRUE(WriteFile(source + "/script", "#!/bin/sh\n"));
  // chmod ignores the umask, so the script has exactly 0751. That is an unusual mode, which a copy
  // made with default permissions would not have by chance.
  ASSERT_EQ(0, chmod((source + "/script").c_str(), 0751));
  // The target is relative, so the link finds the script beside it in the new place too. Following
  // it during the copy would leave a regular file here, which IsLink would report.
  ASSERT_EQ(0, symlink("script", (source + "/alias").c_str()));

  ASSERT_TRUE(files_->moveItemAtPath_toPath_error(S(source), S(target), &error_))
      << (error_ ? error_->localizedDescription()->UTF8String() : "");
  EXPECT_FALSE(files_->fileExistsAtPath(S(source)));
  EXPECT_EQ("#!/bin/sh\n", ReadFile(target + "/script"));
  EXPECT_EQ(0751, ModeOf(target + "/script"));
  EXPECT_EQ(0750, ModeOf(target));
  EXPECT_TRUE(IsLink(target + "/alias"));

  // This folder was made with mkdtemp and not by a TempDir, so it has to be removed here.
  ASSERT_TRUE(files_->removeItemAtPath_error(S(target_template), &error_));
}

TEST_F(FileManagerTest, CopyKeepsTreeLinksAndPermissionsAndRefusesAnExistingDestination) {
  const std::string source = In("dwl app");
  ASSERT_EQ(0, mkdir(source.c_str(), 0750));
  ASSERT_EQ(0, mkdir((source + "/MacOS").c_str(), 0755));
  ASSERT_TRUE(WriteFile(source + "/MacOS/tool", "#!/bin/sh\n"));
  ASSERT_EQ(0, chmod((source + "/MacOS/tool").c_str(), 0751));
  ASSERT_EQ(0, symlink("MacOS/tool", (source + "/alias").c_str()));

  const std::string copy = In("copy app");
  ASSERT_TRUE(files_->copyItemAtPath_toPath_error(S(source), S(copy), &error_));
  EXPECT_EQ("#!/bin/sh\n", ReadFile(copy + "/MacOS/tool"));
  EXPECT_EQ(0751, ModeOf(copy + "/MacOS/tool"));
  EXPECT_EQ(0750, ModeOf(copy));
  EXPECT_TRUE(IsLink(copy + "/alias"));
  // Unlike a move, a copy leaves the source readable in its old place.
  EXPECT_EQ("#!/bin/sh\n", ReadFile(source + "/MacOS/tool"));

  // Onto an existing copy: refused, nothing nested inside it.
  EXPECT_FALSE(files_->copyItemAtPath_toPath_error(S(source), S(copy), &error_));
  ASSERT_NE(nil, error_);
  EXPECT_EQ(NSFileWriteFileExistsError, error_->code());
  // Copying into the existing folder, as the cp command does, would have made this path.
  EXPECT_FALSE(files_->fileExistsAtPath(S(copy + "/dwl app")));

  // A copy that fails part-way leaves nothing behind.
  ASSERT_EQ(0, mkfifo((source + "/pipe").c_str(), 0600));
  EXPECT_FALSE(files_->copyItemAtPath_toPath_error(S(source), S(In("broken")), &error_));
  EXPECT_FALSE(files_->fileExistsAtPath(S(In("broken"))));
  EXPECT_FALSE(files_->copyItemAtPath_toPath_error(S(In("missing")), S(In("none")), &error_));
  EXPECT_EQ(NSFileNoSuchFileError, error_->code());
}

TEST_F(FileManagerTest, CreatesFoldersWithExactPermissionsDespiteTheUmask) {
  // Under this mask a plain mkdir with 0750 would give 0700, since 0750 without the bits of 077 is
  // 0700. The exact mode shows that the permissions are applied regardless of the mask.
  const mode_t old_mask = umask(077);
  NSDictionary* attributes = NSDictionary::dictionaryWithObject_forKey(
      NSNumber::numberWithInt(0750), NSFilePosixPermissions);
  const std::string deep = In("a b/c/d");
  const bool created = files_->createDirectoryAtPath_withIntermediateDirectories_attributes_error(
      S(deep), YES, attributes, &error_);
  // The mask belongs to the whole process. It is put back before the assertion, which leaves the
  // test at once when it fails and would otherwise let 077 affect later tests.
  umask(old_mask);
  ASSERT_TRUE(created);
  // The folder made on the way gets the requested permissions as well, not only the last one.
  EXPECT_EQ(0750, ModeOf(In("a b")));
  EXPECT_EQ(0750, ModeOf(deep));

  // An existing folder is fine with intermediates, an error without.
  EXPECT_TRUE(files_->createDirectoryAtPath_withIntermediateDirectories_attributes_error(
      S(deep), YES, nil, &error_));
  // Same path and attributes as the call before: the flag alone turns the existing folder into an
  // error.
  EXPECT_FALSE(files_->createDirectoryAtPath_withIntermediateDirectories_attributes_error(
      S(deep), NO, nil, &error_));
  EXPECT_EQ(NSFileWriteFileExistsError, error_->code());
  // Without intermediates the parent must exist.
  EXPECT_FALSE(files_->createDirectoryAtPath_withIntermediateDirectories_attributes_error(
      S(In("x/y")), NO, nil, &error_));
  EXPECT_EQ(NSFileNoSuchFileError, error_->code());
  // A file in the way.
  ASSERT_TRUE(WriteFile(In("file"), ""));
  // Intermediates are allowed here, but a regular file cannot be a parent, so the call has to fail
  // all the same.
  EXPECT_FALSE(files_->createDirectoryAtPath_withIntermediateDirectories_attributes_error(
      S(In("file/sub")), YES, nil, &error_));
}

TEST_F(FileManagerTest, ExistenceAndPermissions) {
  ASSERT_TRUE(WriteFile(In("f"), "x"));
  // Starts as YES so that the NO for a plain file must come from the call. That NO then serves the
  // same way for the folder.
  BOOL is_directory = YES;
  EXPECT_TRUE(files_->fileExistsAtPath_isDirectory(S(In("f")), &is_directory));
  EXPECT_FALSE(is_directory);
  EXPECT_TRUE(files_->fileExistsAtPath_isDirectory(S(dir_.path()), &is_directory));
  EXPECT_TRUE(is_directory);
  EXPECT_FALSE(files_->fileExistsAtPath(S(In("none"))));

  NSDictionary* attributes = NSDictionary::dictionaryWithObject_forKey(
      NSNumber::numberWithInt(0600), NSFilePosixPermissions);
  ASSERT_TRUE(files_->setAttributes_ofItemAtPath_error(attributes, S(In("f")), &error_));
  EXPECT_EQ(0600, ModeOf(In("f")));
  EXPECT_FALSE(files_->setAttributes_ofItemAtPath_error(attributes, S(In("none")), &error_));
  EXPECT_EQ(NSFileNoSuchFileError, error_->code());
}

}  // namespace
