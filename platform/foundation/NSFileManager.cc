/*
 * Creates, removes, moves and copies files and folder trees through POSIX calls. The tree helpers
 * return 0 or an errno value and name the path that stopped them; the public methods turn that
 * into a BOOL and, through Fail, an NSError. Methods that change the tree refuse empty paths and
 * strip trailing slashes before calling the helpers. A move tries a rename first and falls back to
 * copying and then removing when the two paths lie on different file systems.
 */
#include "Foundation/NSFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "PlatformLog.h"

NSString* const NSFilePosixPermissions = platform::MakeConstantString("NSFilePosixPermissions");

namespace {

struct ErrnoCode {
  int error;
  NSInteger code;
};
const ErrnoCode kErrnoCodes[] = {
    {ENOENT, NSFileNoSuchFileError},
    {ENOTDIR, NSFileNoSuchFileError},
    {EEXIST, NSFileWriteFileExistsError},
    {EACCES, NSFileWriteNoPermissionError},
    {EPERM, NSFileWriteNoPermissionError},
    {EROFS, NSFileWriteNoPermissionError},
    {ENOSPC, NSFileWriteOutOfSpaceError},
    {EDQUOT, NSFileWriteOutOfSpaceError},
    {ENAMETOOLONG, NSFileWriteInvalidFileNameError},
};

// An errno value without an entry, such as EIO or the EINVAL used for refused paths, becomes the
// unknown write error.
NSInteger CodeFor(int error) {
  for (const auto& entry : kErrnoCodes)
    if (entry.error == error) return entry.code;
  return NSFileWriteUnknownError;
}

// The result is NO in every case, so callers can return it directly. The errno value comes in by
// value, so the string building here cannot change it, and nothing is built when the caller passed
// no error pointer.
BOOL Fail(NSError** error, int posix_error, const std::string& what, const std::string& path) {
  if (error == nullptr) return NO;
  NSMutableDictionary* info = NSMutableDictionary::dictionary();
  info->setObject_forKey(
      platform::MakeString(what + " \"" + path + "\": " + std::strerror(posix_error)),
      NSLocalizedDescriptionKey);
  info->setObject_forKey(platform::MakeString(path), NSFilePathErrorKey);
  info->setObject_forKey(NSNumber::numberWithInt(posix_error),
                         platform::MakeString("NSPOSIXErrorCode"));
  *error = NSError::errorWithDomain_code_userInfo(NSCocoaErrorDomain, CodeFor(posix_error), info);
  return NO;
}

// A trailing "/" would make lstat and unlink look through a final link.
std::string PathOf(NSString* path) {
  // "/tmp/a//" becomes "/tmp/a", while the root "/" keeps its only character because of the size
  // test.
  std::string text = path->stdString();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// False means there is no usable permission entry, and mode is then left untouched. The mask keeps
// the nine permission bits plus set-user-ID, set-group-ID and sticky.
bool ReadPermissions(NSDictionary* attributes, mode_t* mode) {
  if (attributes == nullptr) return false;
  auto* number = dynamic_cast<NSNumber*>(attributes->objectForKey(NSFilePosixPermissions));
  if (number == nullptr) return false;
  *mode = static_cast<mode_t>(number->intValue()) & 07777;
  return true;
}

// The names in a folder, read before anything in it changes.
int ListFolder(int folder_fd, std::vector<std::string>* names) {
  // closedir also closes the descriptor given to fdopendir, so a duplicate is handed over and
  // folder_fd stays open for the caller.
  const int copy = dup(folder_fd);
  if (copy < 0) return errno;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    close(copy);
    return error;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Following these two would lead the recursion back into the same folder or up to its parent.
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(dir);
  return 0;
}

// Empties the folder open as `folder_fd` (closed here). Works through
// descriptors opened without following links, so a link in the tree, or one
// swapped in meanwhile, is removed itself and never entered.
int RemoveContents(int folder_fd, const std::string& folder, std::string* failed) {
  std::vector<std::string> names;
  int error = ListFolder(folder_fd, &names);
  if (error != 0) *failed = folder;
  // The first error ends the loop, so failed keeps naming the entry that caused it.
  for (std::size_t i = 0; error == 0 && i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string path = folder + "/" + name;
    struct stat st;
    if (fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      error = errno;
      *failed = path;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      const int child =
          openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        error = errno;
        *failed = path;
        break;
      }
      // The call closes child on every path, so it must not be closed again here.
      error = RemoveContents(child, path, failed);
      if (error != 0) break;
    }
    // A folder needs AT_REMOVEDIR, and its contents are gone by now, as the removal of a folder
    // requires.
    if (unlinkat(folder_fd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
      error = errno;
      *failed = path;
    }
  }
  // Every break leads here, so the descriptor is closed exactly once at each level; error already
  // holds the result.
  close(folder_fd);
  return error;
}

// Returns 0 or an errno value. The path itself is named as failed from the start, so the early
// returns need not set it.
int RemoveTree(const std::string& path, std::string* failed) {
  struct stat st;
  *failed = path;
  if (lstat(path.c_str(), &st) != 0) return errno;
  // lstat does not follow links, so a link to a folder is not a folder here and only the link is
  // unlinked.
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = RemoveContents(fd, path, failed);
  if (error != 0) return error;
  *failed = path;
  return rmdir(path.c_str()) == 0 ? 0 : errno;
}

int CopyFileData(const std::string& source, const std::string& destination, const struct stat& st) {
  const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL turns an existing destination into an error instead of overwriting it. Mode 0600 keeps
  // the data private to the owner until the final permissions are set.
  const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    close(in);
    return error;
  }
  int error = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    // A signal interrupted the call before any data arrived, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    // write may take less than it was given: with 65536 bytes read and 40000 written, the next
    // round sends the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0)
        error = errno;
      else
        done += put;
    }
    if (error != 0) break;
  }
  // Done after the writes, since writing can clear the set-user-ID and set-group-ID bits. fchmod
  // is also not subject to the umask.
  if (error == 0 && fchmod(out, st.st_mode & 07777) != 0) error = errno;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Follows the writes because they would update the modification time again. The result is
  // ignored: a copy with other times still counts as a success.
  if (error == 0) futimens(out, times);
  close(in);
  // close can report a write error that was held back until now; an earlier error takes
  // precedence.
  if (close(out) != 0 && error == 0) error = errno;
  return error;
}

// Copies a file, link or folder tree; other kinds of file are refused.
int CopyTree(const std::string& source, const std::string& destination, std::string* failed) {
  struct stat st;
  *failed = source;
  if (lstat(source.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<std::size_t>(st.st_size) + 1);
    // readlink adds no terminating zero, so the target text is built from the returned size.
    const ssize_t size = readlink(source.c_str(), target.data(), target.size());
    if (size < 0) return errno;
    *failed = destination;
    return symlink(std::string(target.data(), size).c_str(), destination.c_str()) == 0 ? 0 : errno;
  }
  if (S_ISREG(st.st_mode)) return CopyFileData(source, destination, st);
  if (!S_ISDIR(st.st_mode)) return ENOTSUP;
  *failed = destination;
  // Starts with owner access only, because the source's mode may forbid writing. A source of 0555,
  // applied at once, would keep an ordinary user from adding the children.
  if (mkdir(destination.c_str(), 0700) != 0) return errno;
  const int fd = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  std::vector<std::string> names;
  int error = ListFolder(fd, &names);
  // Closed before the recursion, so a deep tree does not hold one descriptor per level.
  close(fd);
  for (std::size_t i = 0; error == 0 && i < names.size(); ++i)
    error = CopyTree(source + "/" + names[i], destination + "/" + names[i], failed);
  if (error != 0) return error;
  *failed = destination;
  if (chmod(destination.c_str(), st.st_mode & 07777) != 0) return errno;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Set last, as adding children changes the folder's modification time. Failure is ignored, as
  // for files.
  utimensat(AT_FDCWD, destination.c_str(), times, 0);
  return 0;
}

// One folder. With explicit permissions it is created private first and then
// given exactly those, so the umask cannot widen or narrow them.
BOOL MakeFolder(const std::string& path, bool has_mode, mode_t mode, bool accept_existing,
                NSError** error) {
  // For mode 0755 the folder is made as 0700 and then changed to 0755. Without a mode, 0777 is
  // passed and the umask decides.
  if (mkdir(path.c_str(), has_mode ? (mode & 0700) : 0777) == 0) {
    if (has_mode && chmod(path.c_str(), mode) != 0)
      return Fail(error, errno, "Could not set the permissions of", path);
    return YES;
  }
  // Saved because the stat below may change errno.
  const int mkdir_error = errno;
  if (mkdir_error == EEXIST && accept_existing) {
    struct stat st;
    // stat follows links, so a link to a folder is accepted too. An existing folder keeps its own
    // permissions, even when a mode was given.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return YES;
    return Fail(error, ENOTDIR, "Could not create the folder", path);
  }
  return Fail(error, mkdir_error, "Could not create the folder", path);
}

bool Refused(NSString* path, const char* caller) {
  if (path != nullptr && !path->stdString().empty()) return false;
  platform::LogPlatformError("Foundation", std::string(caller) + ": empty path refused");
  return true;
}

}  // namespace

NSFileManager* NSFileManager::defaultManager() {
  // A local static is initialized once even when threads race for the first call, and the instance
  // is made permanent before anyone else can get it.
  static NSFileManager* manager = [] {
    NSFileManager* instance = new NSFileManager;
    instance->MakePermanent();
    return instance;
  }();
  return manager;
}

BOOL NSFileManager::fileExistsAtPath(NSString* path) {
  return fileExistsAtPath_isDirectory(path, nullptr);
}

BOOL NSFileManager::fileExistsAtPath_isDirectory(NSString* path, BOOL* is_directory) {
  if (path == nullptr || path->stdString().empty()) return NO;
  struct stat st;
  // stat follows links, so a link whose target is missing counts as not existing. is_directory is
  // written only when the answer is YES.
  if (stat(path->UTF8String(), &st) != 0) return NO;
  if (is_directory != nullptr) *is_directory = S_ISDIR(st.st_mode);
  return YES;
}

BOOL NSFileManager::createDirectoryAtPath_withIntermediateDirectories_attributes_error(
    NSString* path, BOOL create_intermediates, NSDictionary* attributes, NSError** error) {
  if (Refused(path, "createDirectoryAtPath")) return Fail(error, EINVAL, "Could not create", "");
  mode_t mode = 0;
  const bool has_mode = ReadPermissions(attributes, &mode);
  const std::string target = PathOf(path);
  if (!create_intermediates) return MakeFolder(target, has_mode, mode, false, error);
  // Walks the path from the top: "/a/b" makes "/a", then "/a/b" once no slash is left. The search
  // starts at index 1 to pass over the root.
  for (std::size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
    const std::string prefix = target.substr(0, slash);
    // A doubled slash gives a prefix ending in "/", as "a/" in "a//b", which is skipped because
    // "a" was handled one step earlier.
    if (prefix.back() != '/' && !MakeFolder(prefix, has_mode, mode, true, error)) return NO;
    if (slash == std::string::npos) return YES;
  }
}

BOOL NSFileManager::removeItemAtPath_error(NSString* path, NSError** error) {
  if (Refused(path, "removeItemAtPath")) return Fail(error, EINVAL, "Could not remove", "");
  std::string failed;
  const int result = RemoveTree(PathOf(path), &failed);
  return result == 0 ? YES : Fail(error, result, "Could not remove", failed);
}

BOOL NSFileManager::moveItemAtPath_toPath_error(NSString* source, NSString* destination,
                                                NSError** error) {
  if (Refused(source, "moveItemAtPath") || Refused(destination, "moveItemAtPath"))
    return Fail(error, EINVAL, "Could not move", "");
  const std::string from = PathOf(source);
  const std::string to = PathOf(destination);
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return Fail(error, errno, "Could not move", from);
  // lstat also sees a link with a missing target, so even that is not replaced.
  if (lstat(to.c_str(), &st) == 0) return Fail(error, EEXIST, "Could not move to", to);
  // Something may appear at the destination after the check above, so the rename itself must
  // refuse to replace it.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return YES;
  int result = errno;
  if (result == EINVAL || result == ENOSYS) {
    // File systems without the no-replace form; the destination was absent.
    result = rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (result == 0) return YES;
  }
  // EXDEV means the paths are on different file systems, the one failure that copying can get
  // around.
  if (result != EXDEV) return Fail(error, result, "Could not move", from);
  std::string failed;
  result = CopyTree(from, to, &failed);
  if (result != 0) {
    std::string ignored;
    // Clears the partial copy. Its own failure goes to ignored, so the reported error stays the
    // one from the copy.
    RemoveTree(to, &ignored);
    return Fail(error, result, "Could not copy", failed);
  }
  // The source goes only after the copy is complete. If this fails, the finished copy stays and
  // part of the source may remain.
  result = RemoveTree(from, &failed);
  return result == 0 ? YES : Fail(error, result, "Could not remove the moved", failed);
}

BOOL NSFileManager::copyItemAtPath_toPath_error(NSString* source, NSString* destination,
                                                NSError** error) {
  if (Refused(source, "copyItemAtPath") || Refused(destination, "copyItemAtPath"))
    return Fail(error, EINVAL, "Could not copy", "");
  const std::string from = PathOf(source);
  const std::string to = PathOf(destination);
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return Fail(error, EEXIST, "Could not copy to", to);
  std::string failed;
  // Unlike a move, this leaves the source untouched on success and on failure.
  const int result = CopyTree(from, to, &failed);
  if (result == 0) return YES;
  // The destination was absent: whatever is there now is the half-made copy.
  std::string ignored;
  if (lstat(to.c_str(), &st) == 0) RemoveTree(to, &ignored);
  return Fail(error, result, "Could not copy", failed);
}

BOOL NSFileManager::setAttributes_ofItemAtPath_error(NSDictionary* attributes, NSString* path,
                                                     NSError** error) {
  if (Refused(path, "setAttributes")) return Fail(error, EINVAL, "Could not change", "");
  mode_t mode = 0;
  // Permissions are the only attribute applied, so a dictionary without them, or a null one,
  // succeeds with no change.
  if (!ReadPermissions(attributes, &mode)) return YES;
  if (chmod(path->UTF8String(), mode) != 0)
    return Fail(error, errno, "Could not set the permissions of", path->stdString());
  return YES;
}
