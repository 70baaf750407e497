/*
 * Checks that entries handed to an EntryCompressor reach the ZipWriter in the order they were
 * added, though worker threads prepare them. Content comes either as ready bytes or as a function
 * that makes it later. Drain must come before the archive is closed, and it is also where a
 * failure from the queued work reaches the caller.
 */
#include "book/entry_compressor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "support/temp_folder.h"
#include "wrap/zip_archive.h"

namespace pagewick {
namespace {

std::string Content(int n) {
  std::string bytes;
  // Lengths vary widely so that entries finish out of order: n = 0 gives no bytes, n = 1 gives
  // 1919 numbers, n = 2 gives 838.
  for (int i = 0; i < (n * 7919) % 3000; ++i) bytes += std::to_string(i * n % 97) + ",";
  return bytes;
}

TEST(EntryCompressorTest, EntriesReachTheArchiveInTheOrderTheyCameWhateverTheBounds) {
  struct {
    size_t threads, maxWaiting, maxWaitingBytes;
  } cases[] = {
      {1, 1, 1},        // every entry written before the next is queued
      {3, 2, 100},      // the bytes bound holds first
      {4, 16, 8 << 20}, // many in flight
      {0, 4, 1 << 20},  // no thread asked for: one all the same
  };
  for (const auto& c : cases) {
    const std::string path = MakeTempFolder() + "/entries.zip";
    {
      ZipWriter zip(path, 1700000000);
      EntryCompressor compressor(zip, c.threads, c.maxWaiting, c.maxWaitingBytes);
      for (int n = 0; n < 120; ++n) {
        if (n % 2 == 0) {
          compressor.Add("e" + std::to_string(n), Content(n));
        } else {
          // The 100 is not the real length of what the function returns; the entry must arrive
          // whole all the same.
          compressor.Add("e" + std::to_string(n), 100, [n] { return Content(n); });
        }
      }
      compressor.Drain();
      zip.Close();
    }
    const std::vector<ZipEntry> entries = ReadZip(path);
    ASSERT_EQ(120u, entries.size()) << c.threads << " " << c.maxWaiting;
    for (int n = 0; n < 120; ++n) {
      EXPECT_EQ("e" + std::to_string(n), entries[n].name) << c.threads << " " << c.maxWaiting;
      EXPECT_TRUE(Content(n) == entries[n].bytes) << n;
    }
  }
}

TEST(EntryCompressorTest, AFailureOnAWorkerIsRaisedToTheWriterAndStaysRaised) {
  const std::string path = MakeTempFolder() + "/failed.zip";
  ZipWriter zip(path, 1700000000);
  EntryCompressor compressor(zip, 2, 4, 1 << 20);
  compressor.Add("first", "1");
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  compressor.Add("bad", 10, []() -> std::string { throw Failure("Cannot make the page"); });
  std::vector<std::string> raised;
  for (int call = 0; call < 3; ++call) {
    try {
      // Drain, Add and Drain again must each raise the first failure; a call that raises nothing
      // leaves an empty string.
      call == 1 ? compressor.Add("after", "2") : compressor.Drain();
      raised.push_back("");
    } catch (const Failure& failure) {
      raised.push_back(failure.message());
    }
  }
  EXPECT_EQ(std::vector<std::string>(3, "Cannot make the page"), raised);
}

TEST(EntryCompressorTest, AnArchiveAlreadyWrittenRefusesTheEntry) {
  const std::string path = MakeTempFolder() + "/closed.zip";
  ZipWriter zip(path, 1700000000);
  EntryCompressor compressor(zip, 1, 4, 1 << 20);
  zip.Add("only", "x");
  zip.Close();
  // Add stands outside the try: queueing the entry must not throw here, and the refusal comes out
  // of Drain.
  compressor.Add("late", "y");
  try {
    compressor.Drain();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ("Cannot write " + path + ": the archive is already written", failure.message());
  }
}

}  // namespace
}  // namespace pagewick
