#include "wrap/opencc.h"

#include <Config.hpp>
#include <Converter.hpp>
#include <Exception.hpp>

#include <exception>
#include <fstream>
#include <iterator>

#include "base/failure.h"

namespace pagewick {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when none starts
// there (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// The configuration's JSON with every dictionary named by its full path in
// `folder`: OpenCC looks for a bare file name in the current folder first.
std::string WithFullPaths(const std::string& json, const std::string& folder) {
  std::string escaped;
  for (char c : folder) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  static constexpr std::string_view kKey = "\"file\"";
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t key = json.find(kKey, at);
    if (key == std::string::npos) break;
    size_t value = json.find('"', key + kKey.size());
    if (value == std::string::npos) break;
    ++value;
    out.append(json, at, value - at);
    if (json.compare(value, 1, "/") != 0) out += escaped + "/";
    at = value;
  }
  out.append(json, at, std::string::npos);
  return out;
}

}  // namespace

struct ScriptConverter::Impl {
  opencc::ConverterPtr converter;
};

const std::vector<std::string>& ScriptConverter::Configurations() {
  static const std::vector<std::string> names = {"s2t", "t2s", "s2tw", "tw2s", "s2hk",
                                                 "hk2s", "s2twp", "tw2sp", "t2tw", "t2hk"};
  return names;
}

ScriptConverter::ScriptConverter(std::string_view configuration, const std::string& dataFolder)
    : impl_(std::make_unique<Impl>()) {
  const std::string name(configuration);
  bool known = false;
  std::string list;
  for (const std::string& valid : Configurations()) {
    known = known || valid == name;
    list += (list.empty() ? "" : ", ") + valid;
  }
  if (!known) throw Failure("Unknown conversion '" + name + "': use one of " + list);
  const std::string path = dataFolder + "/" + name + ".json";
  std::ifstream in(path, std::ios::binary);
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in || json.empty()) {
    throw Failure("Cannot load the conversion " + name + ": " + path + " cannot be read");
  }
  try {
    opencc::Config config;
    impl_->converter = config.NewFromString(WithFullPaths(json, dataFolder), dataFolder);
  } catch (const opencc::Exception& error) {
    // OpenCC's own exceptions derive from nothing of the standard library.
    throw Failure("Cannot load the conversion " + name + ": " + error.what());
  } catch (const std::exception& error) {
    throw Failure("Cannot load the conversion " + name + ": " + error.what());
  }
}

ScriptConverter::~ScriptConverter() = default;

std::string ScriptConverter::Convert(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  std::string piece;
  auto flush = [&] {
    if (piece.empty()) return;
    try {
      out += impl_->converter->Convert(piece);
    } catch (const opencc::Exception& error) {
      throw Failure(std::string("Cannot convert the text: ") + error.what());
    } catch (const std::exception& error) {
      throw Failure(std::string("Cannot convert the text: ") + error.what());
    }
    piece.clear();
  };
  size_t i = 0;
  while (i < utf8.size()) {
    if (utf8[i] == '\0') {
      flush();
      out += '\0';
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(utf8, i);
    if (length == 0) {
      piece += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    piece.append(utf8, i, length);
    i += length;
  }
  flush();
  return out;
}

}  // namespace pagewick
