// Wraps libzip.
//
// The only file that includes zip.h. A ZipWriter owns the zip_t* of an
// archive being written and releases it on every path; a ZIP archive is
// read back whole with ReadZip (the tests use it to look inside).
#ifndef PAGEWICK_WRAP_ZIP_ARCHIVE_H_
#define PAGEWICK_WRAP_ZIP_ARCHIVE_H_

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "wrap/deflate.h"

struct zip;

namespace pagewick {

class ZipWriter {
 public:
  // Starts a new archive that will replace whatever is at `path` (file-
  // system bytes). Nothing but an unnamed scratch file (ScratchFile)
  // reaches the disk before Close(). Every entry
  // gets `modified` as its time. Throws Failure("Cannot write <path>:
  // <libzip's or the system's text>") when the archive cannot be started.
  ZipWriter(const std::string& path, std::time_t modified);
  // An archive not closed is discarded; the file at the path stays as it
  // was.
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds the entry `name` (UTF-8) holding `bytes`, stored as it is when
  // `stored`, else compressed with deflate. Entries keep the order in which
  // they are added. The bytes wait for Close() in a scratch file beside
  // the path, not in memory, so a big archive costs no more memory than a
  // small one. Throws Failure as above.
  void Add(const std::string& name, std::string_view bytes, bool stored = false);

  // Adds the entry `name` holding the bytes that `deflated` compresses, as
  // Add(name, bytes) would: libzip copies the compressed stream as it is,
  // and the archive comes out the same byte for byte. Throws Failure as
  // above, with zlib's text when `deflated` holds an error.
  void AddDeflated(const std::string& name, const DeflatedBytes& deflated);

  // Writes the archive. libzip writes a temporary file beside the path and
  // renames it over the path, so a failed or interrupted write leaves the
  // old file whole. Throws Failure as above; a second Close() throws too.
  void Close();

 private:
  struct Discard {
    void operator()(zip* archive) const;
  };
  struct Entry;
  [[noreturn]] void Raise(const char* text) const;
  // Hands libzip the `length` bytes appended at `offset` of the scratch file.
  void AddEntry(const std::string& name, Entry entry, bool stored);
  std::string shown_;  // the path in GBK, for messages
  std::time_t modified_;
  // libzip reads the entries only at Close(); they outlive the archive.
  std::unique_ptr<ScratchFile> scratch_;
  std::deque<Entry> entries_;
  std::unique_ptr<zip, Discard> archive_;
};

// One entry of an archive as ReadZip finds it.
struct ZipEntry {
  std::string name;
  bool stored = false;  // kept uncompressed
  std::string bytes;    // uncompressed content
};

// Every entry of the archive at `path`, in the archive's order. Throws
// Failure("Cannot read <path>: <libzip's text>").
std::vector<ZipEntry> ReadZip(const std::string& path);

}  // namespace pagewick

#endif  // PAGEWICK_WRAP_ZIP_ARCHIVE_H_
