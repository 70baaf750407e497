#include "settings/ini_file.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "settings/ini_format.h"

namespace pagewick {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Whether the section is kept in UTF-8 in this content (see the header). A
// GBK section wins, so a GBK file reads and writes exactly as it always did.
bool IsUtf8Section(std::string_view content, std::string_view sectionGbk) {
  if (IniHasSection(content, sectionGbk)) return false;
  if (content.substr(0, kUtf8Bom.size()) == kUtf8Bom) return true;
  return IniHasSection(content, GbkToUtf8(sectionGbk), IniText::kUtf8);
}

// A value ends at its first zero byte, as the C string of the profile
// functions does.
void CutAtZero(std::string* value) {
  const std::size_t zero = value->find('\0');
  if (zero != std::string::npos) value->resize(zero);
}

// The GBK value of a key of a UTF-8 section, as ReadString gives it.
std::optional<std::string> ReadUtf8Value(std::string_view content,
                                         std::string_view sectionUtf8,
                                         std::string_view keyUtf8) {
  std::optional<std::string> value =
      IniReadValue(content, sectionUtf8, keyUtf8, IniText::kUtf8);
  if (value) {
    value = Utf8ToGbk(*value);
    CutAtZero(&*value);
  }
  return value;
}

}  // namespace

IniFile::IniFile(std::string path, FileSystem& files)
    : path_(std::move(path)), files_(&files) {}

IniFile IniFile::Loaded() const {
  IniFile loaded = *this;
  std::optional<std::string> content;
  std::string scratch;
  if (const std::optional<std::string_view> now = Content(&scratch)) content.emplace(*now);
  loaded.loaded_ = std::make_shared<const std::optional<std::string>>(std::move(content));
  return loaded;
}

std::optional<std::string_view> IniFile::Content(std::string* scratch) const {
  if (loaded_) {
    if (!*loaded_) return std::nullopt;
    return std::string_view(**loaded_);
  }
  if (!files_->ReadFile(path_, scratch).ok()) return std::nullopt;
  return std::string_view(*scratch);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  std::string scratch;
  const std::optional<std::string_view> file = Content(&scratch);
  if (!file) return std::string(defaultValue);
  const std::string_view content = *file;
  std::optional<std::string> value;
  if (IsUtf8Section(content, section)) {
    value = ReadUtf8Value(content, GbkToUtf8(section), GbkToUtf8(key));
  } else {
    value = IniReadValue(content, section, key);
    if (value) CutAtZero(&*value);
  }
  if (!value) return std::string(defaultValue);
  return std::move(*value);
}

std::string IniFile::ReadLosslessString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
  std::string scratch;
  const std::optional<std::string_view> file = Content(&scratch);
  if (!file) return std::string(defaultValue);
  const std::string_view content = *file;
  const bool utf8 = IsUtf8Section(content, section);
  std::optional<std::string> value =
      utf8 ? IniReadValue(content, GbkToUtf8(section), GbkToUtf8(key), IniText::kUtf8)
           : IniReadValue(content, section, key);
  if (!value) return std::string(defaultValue);
  CutAtZero(&*value);
  return utf8 ? Utf8ToLosslessGbk(*value) : WindowBytesToLossless(*value);
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  WriteStrings(section, {{std::string(key), std::string(value)}});
}

void IniFile::WriteStrings(
    std::string_view section,
    const std::vector<std::pair<std::string, std::string>>& values) {
  std::string content;
  const FileStatus read = files_->ReadFile(path_, &content);
  // A missing file is created; one that exists but cannot be read would
  // lose its other lines.
  bool refused = !read.ok() && read.error != ENOENT;
  if (!refused) {
    if (IsUtf8Section(content, section)) {
      const std::string sectionUtf8 = GbkToUtf8(section);
      for (const auto& [key, value] : values) {
        const std::string keyUtf8 = GbkToUtf8(key);
        const std::string valueUtf8 = GbkToUtf8(value);
        // GBK lacks some of what UTF-8 holds, and reads it as "?". A value
        // that reads as what is written back was not changed; when writing
        // it would lose such characters, its line keeps its bytes.
        const std::optional<std::string> stored =
            IniReadValue(content, sectionUtf8, keyUtf8, IniText::kUtf8);
        if (stored && *stored != valueUtf8 &&
            ReadUtf8Value(content, sectionUtf8, keyUtf8) == value) {
          continue;
        }
        content = IniWriteValue(content, sectionUtf8, keyUtf8, valueUtf8, IniText::kUtf8);
      }
    } else {
      for (const auto& [key, value] : values) {
        content = IniWriteValue(content, section, key, value);
      }
    }
    // A new file gets 0666 less the umask, as any file the program creates.
    refused = !files_->ReplaceFile(path_, content, 0666).ok();
    if (!refused && loaded_) loaded_ = std::make_shared<const std::optional<std::string>>(content);
  }
  if (refused) throw Failure("Unable to write to " + Utf8ToGbk(path_));
}

}  // namespace pagewick
