/*
 * Builds ZIP archives through libzip and reads them back whole. Added bytes go to the scratch file
 * at once, while an Entry remembers where they lie; libzip holds a pointer to that Entry and pulls
 * the bytes through its callback when Close() writes the archive. So the scratch file and the
 * entries must outlive the libzip handle, which a successful Close() gives up; adding or closing
 * after that throws. ReadZip shares none of this state and unpacks each entry into memory.
 */
#include "wrap/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "base/failure.h"
#include "base/lossless_gbk.h"

namespace pagewick {

namespace {

// Serves zip_open, which on failure leaves no archive to ask and gives only a number. The text is
// copied into a string before zip_error_fini, which may free what zip_error_strerror returned.
std::string ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Owns a zip_t* opened for reading; closing it writes nothing.
struct CloseReader {
  void operator()(zip* archive) const { zip_discard(archive); }
};

struct CloseFile {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

void ZipWriter::Discard::operator()(zip* archive) const { zip_discard(archive); }

// An entry's bytes in the scratch file, read by libzip through Read().
struct ZipWriter::Entry {
  // Borrowed from the ZipWriter, which owns it.
  ScratchFile* file;
  uint64_t offset;
  uint64_t size;  // bytes in the scratch file
  std::time_t modified;
  // The bytes are a deflate stream of `plainSize` bytes whose CRC-32 is
  // `crc`, made beforehand (AddDeflated).
  bool deflated = false;
  uint64_t plainSize = 0;
  uint32_t crc = 0;
  // How far the current pass has come, counted from `offset`; opening the source sets it back to
  // 0.
  uint64_t read = 0;
  // Set where a command fails, then fetched by libzip with ZIP_SOURCE_ERROR.
  zip_error_t error;

  // libzip's source callback, where `state` is the Entry given to zip_source_function. A return of
  // -1 means failure, and 0 from a read means the end of the data.
  static zip_int64_t Read(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    Entry& entry = *static_cast<Entry*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        entry.read = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // Stops at this entry's end, since other entries' bytes may follow in the scratch file.
        // With size 100, 64 bytes read and a length of 8192, it asks for 36.
        const zip_uint64_t wanted = std::min<zip_uint64_t>(length, entry.size - entry.read);
        if (wanted == 0) return 0;
        const long n = entry.file->ReadAt(entry.offset + entry.read, static_cast<char*>(data),
                                          static_cast<size_t>(wanted));
        // Bytes are still due here, so 0 means the scratch file ended early. No system call failed
        // in that case and errno would be stale, hence EIO.
        if (n <= 0) {
          zip_error_set(&entry.error, ZIP_ER_READ, n < 0 ? errno : EIO);
          return -1;
        }
        // A short read is fine: the count moves on by what came, and the next call continues from
        // there.
        entry.read += static_cast<uint64_t>(n);
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry.error);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->encryption_method = ZIP_EM_NONE;
        stat->mtime = entry.modified;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                       ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        if (!entry.deflated) {
          // As a buffer source tells it: plain bytes of a known size.
          stat->size = entry.size;
          stat->comp_size = entry.size;
          stat->comp_method = ZIP_CM_STORE;
          return sizeof(zip_stat_t);
        }
        // Compressed data whose method, sizes and CRC are all known: libzip
        // copies it as it is instead of compressing it again.
        stat->size = entry.plainSize;
        stat->comp_size = entry.size;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = entry.crc;
        stat->valid |= ZIP_STAT_CRC;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // What libzip's own deflate layer tells of an entry it compressed at
        // level 9: version 2.0 to extract it, and of the general purpose
        // bits only "maximum compression" set; libzip keeps just the bits it
        // lets a source decide.
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &entry.error);
        if (attributes == nullptr) return -1;
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->version_needed = 20;
        attributes->general_purpose_bit_mask = 0xFFFF;
        attributes->general_purpose_bit_flags = 1 << 1;
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry.error, data, length);
      // Only the error is released; the Entry itself belongs to the writer's deque.
      case ZIP_SOURCE_FREE:
        zip_error_fini(&entry.error);
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // File attributes are offered only for ready-made deflate streams; for plain bytes libzip
        // settles them itself. The -1 ends the variadic list.
        if (entry.deflated) {
          return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        }
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&entry.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

ZipWriter::ZipWriter(const std::string& path, std::time_t modified)
    : shown_(Utf8ToLosslessGbk(path)),
      modified_(modified),
      scratch_(std::make_unique<ScratchFile>(path)) {
  if (scratch_->error() != 0) {
    throw Failure("Cannot write " + shown_ + ": " + SystemErrorText(scratch_->error()));
  }
  int code = 0;
  // ZIP_TRUNCATE makes libzip ignore an existing archive's entries; the old file is replaced only
  // by zip_close.
  archive_.reset(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive_) {
    throw Failure("Cannot write " + shown_ + ": " + ErrorText(code));
  }
}

// Defined here, where Entry is complete. Members go in reverse order, so `archive_` is discarded
// first: that frees its sources, which still call Entry::Read with ZIP_SOURCE_FREE.
ZipWriter::~ZipWriter() = default;

void ZipWriter::Raise(const char* text) const {
  throw Failure("Cannot write " + shown_ + ": " + text);
}

void ZipWriter::Add(const std::string& name, std::string_view bytes, bool stored) {
  if (!archive_) Raise("the archive is already written");
  const uint64_t offset = scratch_->Append(bytes);
  if (scratch_->error() != 0) Raise(SystemErrorText(scratch_->error()).c_str());
  AddEntry(name, {scratch_.get(), offset, bytes.size(), modified_, {}, {}, {}, {}, {}}, stored);
}

void ZipWriter::AddDeflated(const std::string& name, const DeflatedBytes& deflated) {
  if (!archive_) Raise("the archive is already written");
  if (deflated.error != 0) {
    zip_error_t error;
    zip_error_init(&error);
    // zlib's code goes in as the detail of ZIP_ER_ZLIB, so the text names zlib's own error.
    zip_error_set(&error, ZIP_ER_ZLIB, deflated.error);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    Raise(text.c_str());
  }
  const uint64_t offset = scratch_->Append(deflated.bytes);
  if (scratch_->error() != 0) Raise(SystemErrorText(scratch_->error()).c_str());
  // Here the Entry's size is the compressed length. If 1000 bytes were deflated to 400, `size` is
  // 400 and `plainSize` 1000, and the stat command reports both.
  Entry entry{scratch_.get(), offset, deflated.bytes.size(), modified_, {}, {}, {}, {}, {}};
  entry.deflated = true;
  entry.plainSize = deflated.size;
  entry.crc = deflated.crc;
  AddEntry(name, entry, false);
}

void ZipWriter::AddEntry(const std::string& name, Entry added, bool stored) {
  // A deque's push_back leaves existing elements in place, so the pointers libzip already holds
  // stay valid; a vector could move them.
  entries_.push_back(added);
  Entry& entry = entries_.back();
  zip_error_init(&entry.error);
  zip_source_t* source = zip_source_function(archive_.get(), &Entry::Read, &entry);
  if (source == nullptr) {
    zip_error_fini(&entry.error);
    Raise(zip_strerror(archive_.get()));
  }
  // Without ZIP_FL_OVERWRITE, a name already in the archive is refused and ends in a Failure.
  const zip_int64_t index =
      zip_file_add(archive_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);  // only a source that was not added is ours to free
    Raise(zip_strerror(archive_.get()));
  }
  const zip_uint64_t at = static_cast<zip_uint64_t>(index);
  // The level 0 means libzip's default, not "no compression". For a ready-made stream, the method
  // asked for matches the one its stat reports, which lets libzip copy it.
  if (zip_set_file_compression(archive_.get(), at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               0) != 0 ||
      zip_file_set_mtime(archive_.get(), at, modified_, 0) != 0) {
    Raise(zip_strerror(archive_.get()));
  }
}

void ZipWriter::Close() {
  if (!archive_) Raise("the archive is already written");
  // Runs Entry::Read for the added entries. On failure the handle remains owned by `archive_`, so
  // the destructor still discards it.
  if (zip_close(archive_.get()) != 0) Raise(zip_strerror(archive_.get()));
  archive_.release();  // zip_close freed it
  entries_.clear();
}

std::vector<ZipEntry> ReadZip(const std::string& path) {
  const std::string shown = Utf8ToLosslessGbk(path);
  int code = 0;
  std::unique_ptr<zip, CloseReader> archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!archive) throw Failure("Cannot read " + shown + ": " + ErrorText(code));
  auto raise = [&] { throw Failure("Cannot read " + shown + ": " + zip_strerror(archive.get())); };
  std::vector<ZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0) raise();
    ZipEntry entry;
    entry.name = stat.name;
    entry.stored = stat.comp_method == ZIP_CM_STORE;
    entry.bytes.resize(stat.size);
    // Declared inside the loop so that it is closed before the archive it reads from is discarded.
    std::unique_ptr<zip_file_t, CloseFile> file(zip_fopen_index(archive.get(), i, 0));
    if (!file) raise();
    // Anything but the full size counts as failure; an empty entry passes with 0 equal to 0.
    if (zip_fread(file.get(), entry.bytes.data(), stat.size) !=
        static_cast<zip_int64_t>(stat.size)) {
      raise();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace pagewick
