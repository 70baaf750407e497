#include "wrap/opencc.h"

#include <Config.hpp>
#include <Conversion.hpp>
#include <ConversionChain.hpp>
#include <Converter.hpp>
#include <DictGroup.hpp>
#include <Exception.hpp>
#include <Lexicon.hpp>
#include <MaxMatchSegmentation.hpp>

#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "base/failure.h"
#include "base/utf8.h"

namespace pagewick {
namespace {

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

// The code point of the well-formed UTF-8 sequence at `at`, and its length.
char32_t CodePointAt(std::string_view text, size_t at, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  if (c < 0xE0) {
    *length = 2;
    return (c & 0x1Fu) << 6 | (byte(at + 1) & 0x3Fu);
  }
  if (c < 0xF0) {
    *length = 3;
    return (c & 0x0Fu) << 12 | (byte(at + 1) & 0x3Fu) << 6 | (byte(at + 2) & 0x3Fu);
  }
  *length = 4;
  return (c & 0x07u) << 18 | (byte(at + 1) & 0x3Fu) << 12 | (byte(at + 2) & 0x3Fu) << 6 |
         (byte(at + 3) & 0x3Fu);
}

// (node, character) -> child node, open addressing: the tables are built
// once and then only read, a few lookups per character of a book.
class EdgeTable {
 public:
  void Reserve(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    Rehash(capacity);
  }
  uint32_t Find(uint64_t key) const {
    if (slots_.empty()) return 0;
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return slots_[i].child;
      if (slots_[i].key == 0) return 0;
    }
  }
  void Insert(uint64_t key, uint32_t child) {
    if (2 * (size_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
    size_t i = Hash(key) & mask_;
    while (slots_[i].key != 0) i = (i + 1) & mask_;
    slots_[i] = {key, child};
    ++size_;
  }

 private:
  struct Slot {
    uint64_t key;  // 0: empty; no edge has key 0
    uint32_t child;
  };
  static size_t Hash(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32);
  }
  void Rehash(size_t capacity) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(capacity, Slot{0, 0});
    mask_ = capacity - 1;
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.key != 0) Insert(slot.key, slot.child);
    }
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

// One of OpenCC's dictionaries as a trie over code points, built once from
// its lexicon: its longest-prefix search as OpenCC's own (the longest key
// that begins the text), without the succinct trie's cost per search, which
// is most of OpenCC's time. The first character of a key is looked up in
// an array, the rest in one hash table of (node, character) edges.
class PrefixTable {
 public:
  explicit PrefixTable(const opencc::Dict& dict) : root_(0x10000, 0), value_(1, -1) {
    const opencc::LexiconPtr lexicon = dict.GetLexicon();
    edges_.Reserve(lexicon->Length() * 2);
    for (const auto& entry : *lexicon) {
      const std::string key = entry->Key();
      uint32_t node = 0;
      size_t at = 0;
      while (at < key.size()) {
        size_t length = 0;
        const char32_t c = CodePointAt(key, at, &length);
        at += length;
        node = Child(node, c, /*add=*/true);
      }
      if (node != 0 && value_[node] < 0) {
        value_[node] = static_cast<int32_t>(values_.size());
        values_.push_back(entry->GetDefault());
      }
    }
  }

  // The byte length of the longest key that begins text[at..end) and sets
  // *value to its value; 0 when no key does.
  size_t Match(std::string_view text, size_t at, size_t end, const std::string** value) const {
    uint32_t node = 0;
    size_t matched = 0;
    size_t i = at;
    while (i < end) {
      size_t length = 0;
      const char32_t c = CodePointAt(text, i, &length);
      node = Child(node, c);
      if (node == 0) break;
      i += length;
      if (value_[node] >= 0) {
        matched = i - at;
        *value = &values_[static_cast<size_t>(value_[node])];
      }
    }
    return matched;
  }

 private:
  uint32_t Child(uint32_t node, char32_t c, bool add = false) {
    if (node == 0 && c < root_.size()) {
      if (root_[c] == 0 && add) root_[c] = NewNode();
      return root_[c];
    }
    const uint64_t edge = static_cast<uint64_t>(node) << 21 | c;
    const uint32_t found = edges_.Find(edge);
    if (found != 0 || !add) return found;
    const uint32_t child = NewNode();
    edges_.Insert(edge, child);
    return child;
  }
  uint32_t Child(uint32_t node, char32_t c) const {
    if (node == 0 && c < root_.size()) return root_[c];
    return edges_.Find(static_cast<uint64_t>(node) << 21 | c);
  }
  uint32_t NewNode() {
    value_.push_back(-1);
    return static_cast<uint32_t>(value_.size() - 1);
  }

  std::vector<uint32_t> root_;  // child of the root per character below U+10000
  EdgeTable edges_;
  std::vector<int32_t> value_;  // per node: index into values_, -1 for none
  std::vector<std::string> values_;
};

// A dictionary or a group of them: a group answers with the first of its
// dictionaries that matches, as OpenCC's DictGroup does.
class PrefixSearch {
 public:
  size_t Match(std::string_view text, size_t at, size_t end, const std::string** value) const {
    for (const PrefixTable* table : tables_) {
      if (const size_t matched = table->Match(text, at, end, value)) return matched;
    }
    return 0;
  }
  std::vector<const PrefixTable*> tables_;
};

// OpenCC's conversion of a configuration, done on its own dictionaries:
//  1. maximum matching cuts the text into segments: at each character the
//     longest key of the segmentation dictionary that begins there is a
//     segment; the characters no key begins gather into one segment up to
//     the next key;
//  2. each conversion of the chain, one after the other, converts every
//     segment on its own: from its start, the longest key of the
//     conversion's dictionary that begins there becomes its value, or one
//     character stays, and so on to the segment's end.
class FastConversion {
 public:
  // nullptr when the converter is not of the shape above.
  static std::unique_ptr<FastConversion> Of(const opencc::Converter& converter) {
    auto fast = std::make_unique<FastConversion>();
    const auto* segmentation =
        dynamic_cast<const opencc::MaxMatchSegmentation*>(converter.GetSegmentation().get());
    if (segmentation == nullptr || !fast->Add(*segmentation->GetDict(), &fast->segmentation_)) {
      return nullptr;
    }
    for (const opencc::ConversionPtr& conversion : converter.GetConversionChain()->GetConversions()) {
      fast->chain_.emplace_back();
      if (!fast->Add(*conversion->GetDict(), &fast->chain_.back())) return nullptr;
    }
    return fast;
  }

  // `utf8` is well formed and holds no zero byte.
  std::string Convert(std::string_view utf8) const {
    // Segment boundaries, then each conversion of the chain segment by
    // segment.
    std::vector<size_t> bounds{0};
    size_t at = 0;
    while (at < utf8.size()) {
      const std::string* value = nullptr;
      const size_t matched = segmentation_.Match(utf8, at, utf8.size(), &value);
      if (matched == 0) {
        size_t length = 0;
        CodePointAt(utf8, at, &length);
        at += length;
        continue;
      }
      if (at != bounds.back()) bounds.push_back(at);
      at += matched;
      bounds.push_back(at);
    }
    if (bounds.back() != utf8.size()) bounds.push_back(utf8.size());

    std::string_view text = utf8;  // the input, then each conversion's output
    std::string current;
    std::string next;
    std::vector<size_t> nextBounds;
    for (const PrefixSearch& conversion : chain_) {
      next.clear();
      next.reserve(text.size() + text.size() / 8);
      nextBounds.assign(1, 0);
      for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        size_t i = bounds[k];
        const size_t end = bounds[k + 1];
        while (i < end) {
          const std::string* value = nullptr;
          const size_t matched = conversion.Match(text, i, end, &value);
          if (matched != 0) {
            next += *value;
            i += matched;
            continue;
          }
          size_t length = 0;
          CodePointAt(text, i, &length);
          next.append(text, i, length);
          i += length;
        }
        nextBounds.push_back(next.size());
      }
      current.swap(next);
      text = current;
      bounds.swap(nextBounds);
    }
    return chain_.empty() ? std::string(utf8) : current;
  }

 private:
  bool Add(const opencc::Dict& dict, PrefixSearch* search) {
    if (const auto* group = dynamic_cast<const opencc::DictGroup*>(&dict)) {
      for (const opencc::DictPtr& member : group->GetDicts()) {
        if (!Add(*member, search)) return false;
      }
      return true;
    }
    auto found = tables_.find(&dict);
    if (found == tables_.end()) {
      found = tables_.emplace(&dict, std::make_unique<PrefixTable>(dict)).first;
    }
    search->tables_.push_back(found->second.get());
    return true;
  }

  std::unordered_map<const opencc::Dict*, std::unique_ptr<PrefixTable>> tables_;
  PrefixSearch segmentation_;
  std::vector<PrefixSearch> chain_;
};

}  // namespace

struct ScriptConverter::Impl {
  opencc::ConverterPtr converter;
  std::unique_ptr<FastConversion> fast;  // null: OpenCC's own conversion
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
    impl_->fast = FastConversion::Of(*impl_->converter);
  } catch (const opencc::Exception& error) {
    // OpenCC's own exceptions derive from nothing of the standard library.
    throw Failure("Cannot load the conversion " + name + ": " + error.what());
  } catch (const std::exception& error) {
    throw Failure("Cannot load the conversion " + name + ": " + error.what());
  }
}

ScriptConverter::~ScriptConverter() = default;

std::string ScriptConverter::Convert(std::string_view utf8) const {
  return Convert(utf8, /*library=*/false);
}

std::string ScriptConverter::ConvertWithLibrary(std::string_view utf8) const {
  return Convert(utf8, /*library=*/true);
}

std::string ScriptConverter::Convert(std::string_view utf8, bool library) const {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  auto convert = [&](std::string_view run) {
    if (run.empty()) return;
    try {
      if (library || impl_->fast == nullptr) {
        out += impl_->converter->Convert(std::string(run));
      } else {
        out += impl_->fast->Convert(run);
      }
    } catch (const opencc::Exception& error) {
      throw Failure(std::string("Cannot convert the text: ") + error.what());
    } catch (const std::exception& error) {
      throw Failure(std::string("Cannot convert the text: ") + error.what());
    }
  };
  // Runs of well-formed characters without a zero byte go whole; a zero
  // byte passes as it is, a malformed byte becomes U+FFFD inside its run.
  std::string repaired;
  size_t start = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    if (utf8[i] == '\0') {
      if (!repaired.empty()) {
        repaired.append(utf8, start, i - start);
        convert(repaired);
        repaired.clear();
      } else {
        convert(utf8.substr(start, i - start));
      }
      out += '\0';
      start = ++i;
      continue;
    }
    char32_t code = 0;
    const size_t length = DecodeUtf8(utf8, i, &code);
    if (length == 0) {
      repaired.append(utf8, start, i - start).append("\xEF\xBF\xBD");
      start = ++i;
      continue;
    }
    i += length;
  }
  if (!repaired.empty()) {
    repaired.append(utf8, start, std::string_view::npos);
    convert(repaired);
  } else {
    convert(utf8.substr(start));
  }
  return out;
}

}  // namespace pagewick
