/*
 * Checks that a ZIP archive built from entries deflated beforehand is byte for byte the one
 * ZipWriter makes when it compresses the entries itself, and that a failed deflate leaves an
 * existing archive as it was. The inputs are generated without randomness, so a failing case
 * repeats on the next run.
 */
#include "wrap/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "wrap/deflate.h"

namespace pagewick {
namespace {

// Given to every writer, so that the two archives compared cannot differ by their entry times.
constexpr std::time_t kModified = 1700000000;

// Bytes no compressor shrinks, the same on every run.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  // An xorshift state must not start at zero, or it would stay zero and every byte with it.
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state >> 56);
  }
  return bytes;
}

// Chinese text in XHTML, as a chapter of a book holds it.
std::string Chapter(size_t size) {
  const std::string line = "<p>\xE5\xA4\xA9\xE5\x9C\xB0\xE7\x8E\x84\xE9\xBB\x84\xEF\xBC\x8C"
                           "\xE5\xAE\x87\xE5\xAE\x99\xE6\xB4\xAA\xE8\x8D\x92 a&amp;b</p>\n";
  std::string bytes;
  // The number after each line (0, 919, 838, ...) keeps the text from being one repeated line.
  for (size_t n = 0; bytes.size() < size; ++n) bytes += line + std::to_string(n * 7919 % 1000);
  // The cut may fall inside a character or a tag; the tests compare bytes only.
  bytes.resize(size);
  return bytes;
}

TEST(ZipWriterTest, AnEntryDeflatedBeforehandMakesTheArchiveLibzipMakes) {
  const std::string folder = MakeTempFolder();
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"tiny", "<p>a</p>\n"},
      {"one input piece", Chapter(8192)},
      {"a byte past it", Chapter(8193)},
      {"a chapter", Chapter(25000)},
      {"over a megabyte", Chapter(1200000)},
      {"incompressible, small", Noise(3000)},
      {"incompressible, large", Noise(1100000)},
      {"zero bytes", std::string(300000, '\0')},
  };
  // Shared by all cases and both entries, so anything left over from an earlier Deflate would show
  // as a difference.
  Deflater deflater;
  for (const auto& c : cases) {
    const std::string byLibzip = folder + "/libzip.zip";
    const std::string byUs = folder + "/deflated.zip";
    {
      ZipWriter zip(byLibzip, kModified);
      zip.Add("mimetype", "application/epub+zip", /*stored=*/true);
      zip.Add("a/entry.xhtml", c.bytes);
      zip.Add("b/second.xhtml", c.bytes + "tail");
      zip.Close();
    }
    {
      ZipWriter zip(byUs, kModified);
      zip.Add("mimetype", "application/epub+zip", /*stored=*/true);
      zip.AddDeflated("a/entry.xhtml", deflater.Deflate(c.bytes));
      zip.AddDeflated("b/second.xhtml", deflater.Deflate(c.bytes + "tail"));
      zip.Close();
    }
    const std::string expected = ReadFileBytes(byLibzip);
    const std::string actual = ReadFileBytes(byUs);
    // The sizes are printed on failure; the contents are compared as a bool so that a megabyte of
    // bytes is not.
    EXPECT_EQ(expected.size(), actual.size()) << c.name;
    EXPECT_TRUE(expected == actual) << c.name;
    const std::vector<ZipEntry> entries = ReadZip(byUs);
    // Stops here on a wrong count, since the lines below index the entries.
    ASSERT_EQ(3u, entries.size()) << c.name;
    EXPECT_TRUE(entries[1].bytes == c.bytes) << c.name;
    EXPECT_FALSE(entries[1].stored) << c.name;
    EXPECT_TRUE(entries[2].bytes == c.bytes + "tail") << c.name;
  }
}

TEST(ZipWriterTest, ADeflateThatFailedWritesNothing) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/book.zip";
  {
    ZipWriter zip(path, kModified);
    zip.Add("old", "old");
    zip.Close();
  }
  // Taken after the first writer closed, as the state the failed write must preserve.
  const std::string old = ReadFileBytes(path);
  {
    ZipWriter zip(path, kModified);
    DeflatedBytes failed;
    failed.size = 10;
    failed.error = -4;  // Z_MEM_ERROR
    try {
      // The throw skips any Close, and the writer is destroyed at the end of this block, before
      // the file is read again.
      zip.AddDeflated("new", failed);
      FAIL() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ("Cannot write " + path + ": Zlib error: insufficient memory",
                std::string(failure.what()));
    }
  }
  EXPECT_TRUE(old == ReadFileBytes(path));
}

}  // namespace
}  // namespace pagewick
