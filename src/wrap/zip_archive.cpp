/*
 * Builds ZIP archives through libzip and reads them back, turning libzip errors into Failure.
 * Adding an entry only registers a pointer into the writer's own byte storage; compressing and
 * writing happen in Close(), so that storage must outlive it. Reading copies each entry out before
 * the archive handle goes.
 */
#include "wrap/zip_archive.h"

#include <zip.h>

#include "base/failure.h"
#include "base/lossless_gbk.h"

namespace pagewick {

namespace {

// Copies the text into a string before zip_error_fini, because the error object may own the buffer
// that zip_error_strerror returns.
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

ZipWriter::ZipWriter(const std::string& path, std::time_t modified)
    : shown_(Utf8ToLosslessGbk(path)), modified_(modified) {
  int code = 0;
  // ZIP_TRUNCATE makes libzip ignore the entries of an existing archive, so the writer starts
  // empty either way.
  archive_.reset(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive_) {
    throw Failure("Cannot write " + shown_ + ": " + ErrorText(code));
  }
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Raise(const char* text) const {
  throw Failure("Cannot write " + shown_ + ": " + text);
}

void ZipWriter::Add(const std::string& name, std::string bytes, bool stored) {
  if (!archive_) Raise("the archive is already written");
  contents_.push_back(std::move(bytes));
  // The source points at this stored string, not at the moved-from argument. A deque's push_back
  // leaves earlier elements in place, so pointers handed out by previous calls stay valid; a
  // vector could move them.
  const std::string& kept = contents_.back();
  zip_source_t* source = zip_source_buffer(archive_.get(), kept.data(), kept.size(), 0);
  if (source == nullptr) Raise(zip_strerror(archive_.get()));
  // Without ZIP_FL_OVERWRITE a name already in the archive is refused, so adding a duplicate
  // throws.
  const zip_int64_t index =
      zip_file_add(archive_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);  // only a source that was not added is ours to free
    Raise(zip_strerror(archive_.get()));
  }
  const zip_uint64_t at = static_cast<zip_uint64_t>(index);
  // From here the archive owns the source, so a failure must not free it.
  if (zip_set_file_compression(archive_.get(), at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               0) != 0 ||
      zip_file_set_mtime(archive_.get(), at, modified_, 0) != 0) {
    Raise(zip_strerror(archive_.get()));
  }
}

void ZipWriter::Close() {
  if (!archive_) Raise("the archive is already written");
  if (zip_close(archive_.get()) != 0) Raise(zip_strerror(archive_.get()));
  // A failed zip_close leaves the handle allocated, so it is released only after success;
  // otherwise the destructor discards it.
  archive_.release();  // zip_close freed it
  contents_.clear();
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
    std::unique_ptr<zip_file_t, CloseFile> file(zip_fopen_index(archive.get(), i, 0));
    if (!file) raise();
    // A short read counts as failure too, so an entry is returned only with its full uncompressed
    // size.
    if (zip_fread(file.get(), entry.bytes.data(), stat.size) !=
        static_cast<zip_int64_t>(stat.size)) {
      raise();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace pagewick
