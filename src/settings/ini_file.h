// The settings file: reads and writes values of an INI file on disk.
//
// An IniFile holds only the path. Every read goes to the file and every
// write reaches it before the call returns; nothing is cached, except by a
// loaded one (Loaded below), which reads the bytes it was given. The text
// rules are those of ini_format.h.
//
// The tool's text is GBK, and so is a settings file it creates. A file that
// a Linux editor saved in UTF-8 is read and written in UTF-8: when the file
// has no section of the asked name spelled in GBK but begins with a UTF-8
// byte order mark or has the section spelled in UTF-8, section and key
// names are looked for in UTF-8 (and read as UTF-8, IniText::kUtf8),
// values read are turned into GBK and values written into UTF-8, so the
// file stays in one encoding. A character GBK lacks reads as "?"; writing
// back the value as it was read leaves its line as it was, so such
// characters are not lost.
//
// A write never leaves a half-written file: the new content replaces the
// old one in one step (FileSystem::ReplaceFile), so the file holds either
// its old or its new content. This needs a folder that accepts new files;
// where the folder refuses them the write fails, even if the file itself
// could be written, because rewriting the file in place could leave it cut
// short. A symbolic link is followed and its target replaced; the file keeps
// its permission bits and, where the process may set them, its owner.
//
// A write is refused by the rules of base/file_system.h (no write bit on
// the file or its folder, even for root; the system says this user may not
// write it; not a regular file), and when the existing file cannot be read,
// since its other lines would be lost.
#ifndef PAGEWICK_SETTINGS_INI_FILE_H_
#define PAGEWICK_SETTINGS_INI_FILE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_system.h"

namespace pagewick {

class IniFile {
 public:
  // `path` is handed to the system as it is (UTF-8 file names). Reads and
  // creates nothing. `files` must outlive the object.
  explicit IniFile(std::string path, FileSystem& files = SystemFileSystem());

  const std::string& path() const { return path_; }

  // This file read once, now: the returned object's reads give what this
  // one's would give of the file as it is now, without going to the file
  // again, so reading many keys costs one read of the file. A file missing
  // or unreadable now stays so for them. Its writes go to the file as this
  // one's do, and later reads give what was written.
  IniFile Loaded() const;

  // The value of `key` in `section` (GBK). `defaultValue` when the file is
  // missing, is not a regular file or cannot be read, or when the section
  // or the key is missing. A key with an empty value gives "". The value
  // ends at its first zero byte, as the C string of the profile functions
  // does. Never fails.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // The value of `key` in `section` as lossless GBK (base/lossless_gbk.h):
  // in a GBK file the value's bytes, as ReadString gives them; in a UTF-8
  // file every character of the value, where ReadString gives "?" for one
  // GBK lacks. `defaultValue` (lossless GBK) and the cut at the first zero
  // byte as ReadString. Never fails.
  std::string ReadLosslessString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;

  // Sets `key` in `section` to `value` (GBK), creating the file and the
  // section when they are missing and keeping every other line as it was.
  // Throws Failure("Unable to write to " + path in GBK) when the write is
  // refused or fails (see above); the file then keeps its previous content.
  void WriteString(std::string_view section, std::string_view key,
                   std::string_view value);

  // Sets every key of `values` (key, value; GBK) in `section`, in this
  // order, as WriteString would one after the other, but in one replace of
  // the file: it holds either its old content or all of the new values.
  // Throws as WriteString; nothing is written then.
  void WriteStrings(std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values);

 private:
  // The bytes a read looks at: the loaded ones, or the file's now (read
  // into `scratch`); nullopt when the file cannot be read.
  std::optional<std::string_view> Content(std::string* scratch) const;

  std::string path_;
  FileSystem* files_;
  // The loaded file's bytes, nullopt inside when it could not be read;
  // null for a file read at every call.
  std::shared_ptr<const std::optional<std::string>> loaded_;
};

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_INI_FILE_H_
