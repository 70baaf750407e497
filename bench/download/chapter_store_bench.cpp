// chapter_store_bench: fills a chapter store with 20,000 chapters, then
// builds the novel text from it in a fresh process and prints the speed in
// MB/s of text and that process's peak memory next to the text's size.
// Then fills a second store with as many chapters of ordinary Chinese text
// (paragraphs, volumes, now and then a character GBK lacks) and writes the
// book from it in every format, each in a fresh process, printing its time
// and its peak memory beside the base of a process that only opens the
// store (target: at most 40 MB above it, whatever the book's size). With
// --before, an older chapter_store_bench writes each book from the same
// store too, and prints its row above this build's.
//
//   chapter_store_bench [chapters] [body bytes] [--before BIN]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "download/book_assembly.h"
#include "store/chapter_store.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kList[] = "http://127.0.0.1/bench/";

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// CPU seconds of this process, user and system: unlike the wall time, not
// stretched by other work on a busy machine.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::vector<std::string> ListOf(int chapters) {
  std::vector<std::string> list;
  for (int i = 1; i <= chapters; ++i) list.push_back("/bench/" + std::to_string(i) + ".html");
  return list;
}

int Build(const std::string& path, int chapters) {
  const std::vector<std::string> list = ListOf(chapters);
  pagewick::ChapterStore store(path, kList);
  const auto start = Clock::now();
  const double cpu_start = CpuSeconds();
  std::string novel;
  store.AppendNovelText(list, &novel);
  const double seconds = Seconds(start);
  const double cpu = CpuSeconds() - cpu_start;
  const double mb = novel.size() / 1e6;
  std::printf("build novel text: %.1f MB in %.3f s = %.0f MB/s (CPU %.3f s = %.0f MB/s; "
              "target >= 100 MB/s)\n", mb, seconds, mb / seconds, cpu, mb / cpu);
  std::printf("peak RSS of the building process: %.1f MB (text %.1f MB, target <= 100 MB + text)\n",
              PeakRssKiB() / 1024.0, novel.size() / 1048576.0);
  return 0;
}

// The books measured: a name, and the request (its path is set per run).
struct BookKind {
  const char* name;
  pagewick::BookFormat format;
  pagewick::TextLayout layout;
  const char* convert;
};

const BookKind kBooks[] = {
    {"txt", pagewick::BookFormat::kTxt, pagewick::TextLayout::kWindow, ""},
    {"txt-utf8", pagewick::BookFormat::kTxtUtf8, pagewick::TextLayout::kWindow, ""},
    {"txt book layout", pagewick::BookFormat::kTxt, pagewick::TextLayout::kBook, ""},
    {"txt-utf8 book layout", pagewick::BookFormat::kTxtUtf8, pagewick::TextLayout::kBook, ""},
    {"txt-utf8 s2t", pagewick::BookFormat::kTxtUtf8, pagewick::TextLayout::kWindow, "s2t"},
    {"epub", pagewick::BookFormat::kEpub, pagewick::TextLayout::kBook, ""},
};

constexpr int kChaptersPerVolume = 100;

// A chapter of ordinary text: ten paragraphs of GB2312 characters, and in
// every 50th chapter one character GBK lacks (a four-byte code).
std::string ChineseBody(int number) {
  std::string body;
  unsigned seed = static_cast<unsigned>(number) * 2654435761u;
  for (int paragraph = 0; paragraph < 10; ++paragraph) {
    if (paragraph > 0) body += "\n\r";
    body += "\xA1\xA1\xA1\xA1";
    for (int i = 0; i < 88; ++i) {
      seed = seed * 1103515245u + 12345u;
      body += static_cast<char>(0xB0 + (seed >> 16) % 40);
      body += static_cast<char>(0xA1 + (seed >> 8) % 94);
    }
    body += "\xA1\xA3";  // 。
  }
  if (number % 50 == 0) body += "\x8B\x34\x84\x32";  // U+20000
  return body;
}

// In a fresh process: opens the store and, for `kind` -1, prints its peak
// memory; else writes book `kind` to `out` and prints its time, CPU time
// and peak memory.
int WriteBook(const std::string& path, int chapters, int kind, const std::string& out) {
  const std::vector<std::string> list = ListOf(chapters);
  pagewick::ChapterStore store(path, kList);
  pagewick::BookContents contents;
  contents.addresses = list;
  for (int i = 0; i < chapters; ++i) {
    contents.places.push_back(static_cast<size_t>(i) + 1);
    contents.volumeOf.push_back(i / kChaptersPerVolume);
  }
  for (int v = 0; v * kChaptersPerVolume < chapters; ++v) {
    contents.volumes.push_back("\xB5\xDA" + std::to_string(v + 1) + "\xBE\xED");  // 第N卷
  }
  contents.title = "\xB2\xE2\xCA\xD4";  // 测试
  contents.listAddress = kList;
  if (kind < 0) {
    std::printf("%.1f\n", PeakRssKiB() / 1024.0);
    return 0;
  }
  pagewick::BookRequest book;
  book.format = kBooks[kind].format;
  book.layout = kBooks[kind].layout;
  book.convert = kBooks[kind].convert;
  book.path = out;
  std::vector<pagewick::PlaceholderChapter> placeholders;
  std::vector<pagewick::UpdateRemark> notes;
  const auto start = Clock::now();
  const double cpu_start = CpuSeconds();
  pagewick::AssembleBook(store, contents, pagewick::CleanupRules(), book,
                         pagewick::BookTarget::kFile, &placeholders, &notes);
  std::printf("%.3f %.3f %.1f\n", Seconds(start), CpuSeconds() - cpu_start,
              PeakRssKiB() / 1024.0);
  return 0;
}

// Runs `program` (this one when empty) with `arguments` and returns what
// it printed.
std::string RunSelf(const std::vector<std::string>& arguments, const std::string& program = "") {
  char self[4096] = {};
  if (program.empty() && readlink("/proc/self/exe", self, sizeof self - 1) < 0) return "";
  std::string command = "'" + (program.empty() ? std::string(self) : program) + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  std::string printed;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) printed += buffer;
    pclose(pipe);
  }
  return printed;
}

long FileSize(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

void MeasureBooks(const std::string& folder, int chapters, const std::string& before) {
  const std::string path = folder + "/chinese.sqlite";
  {
    pagewick::ChapterStore store(path, kList);
    const std::vector<std::string> list = ListOf(chapters);
    pagewick::StoredChapter chapter;
    for (int i = 0; i < chapters; ++i) {
      chapter.place = i + 1;
      chapter.address = list[i];
      chapter.title = "\xB5\xDA" + std::to_string(i + 1) + "\xD5\xC2";  // 第N章
      chapter.body = ChineseBody(i + 1);
      chapter.fetchedAt = 1700000000;
      store.Put(chapter);
    }
  }
  const std::string count = std::to_string(chapters);
  struct Program {
    const char* label;
    std::string path;  // empty: this one
    double base;
  };
  std::vector<Program> programs;
  if (!before.empty()) programs.push_back({"before", before, 0});
  programs.push_back({before.empty() ? "" : "now", "", 0});
  for (Program& program : programs) {
    program.base = std::atof(RunSelf({"--book", path, count, "-1", ""}, program.path).c_str());
    std::printf("books of %d chapters of Chinese text; the base (a process that opens the store)%s%s: "
                "%.1f MB\n", chapters, *program.label ? ", " : "", program.label, program.base);
  }
  for (int kind = 0; kind < static_cast<int>(sizeof kBooks / sizeof kBooks[0]); ++kind) {
    for (const Program& program : programs) {
      const std::string out = folder + "/book-" + std::to_string(kind);
      double seconds = 0, cpu = 0, peak = 0;
      const std::string printed =
          RunSelf({"--book", path, count, std::to_string(kind), out}, program.path);
      if (std::sscanf(printed.c_str(), "%lf %lf %lf", &seconds, &cpu, &peak) != 3) {
        std::printf("  %-21s %-6s failed\n", kBooks[kind].name, program.label);
        continue;
      }
      std::printf("  %-21s %-6s %6.1f MB in %.3f s (CPU %.3f s); peak RSS %.1f MB = base + %.1f MB "
                  "(target <= base + 40 MB)\n",
                  kBooks[kind].name, program.label, FileSize(out) / 1e6, seconds, cpu, peak,
                  peak - program.base);
      std::remove(out.c_str());
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::string(argv[1]) == "--build") {
    return Build(argv[2], std::atoi(argv[3]));
  }
  if (argc == 6 && std::string(argv[1]) == "--book") {
    return WriteBook(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  }
  std::string before;
  std::vector<std::string> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else {
      numbers.push_back(argv[i]);
    }
  }
  const int chapters = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 20000;
  const size_t body_bytes = numbers.size() > 1 ? std::strtoul(numbers[1].c_str(), nullptr, 10) : 6000;

  char pattern[] = "/tmp/pagewick-store-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = folder + "/novel.sqlite";
  {
    pagewick::ChapterStore store(path, kList);
    const std::vector<std::string> list = ListOf(chapters);
    const auto start = Clock::now();
    pagewick::StoredChapter chapter;
    for (int i = 0; i < chapters; ++i) {
      chapter.place = i + 1;
      chapter.address = list[i];
      chapter.title = "\xB5\xDA" + std::to_string(i + 1) + "\xD5\xC2";
      chapter.body.assign(body_bytes, static_cast<char>('a' + i % 26));
      chapter.fetchedAt = 1700000000;
      store.Put(chapter);
    }
    const double seconds = Seconds(start);
    std::printf("store %d chapters of %zu bytes, one transaction each: %.2f s = %.0f chapters/s\n",
                chapters, body_bytes, seconds, chapters / seconds);
  }

  // A fresh process, so its peak memory is that of building alone.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", argv[0], "--build", path.c_str(),
          std::to_string(chapters).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  MeasureBooks(folder, chapters, before);
  std::system(("rm -rf '" + folder + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
