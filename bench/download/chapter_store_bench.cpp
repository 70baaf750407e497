// chapter_store_bench: fills a chapter store with 20,000 chapters, then
// builds the novel text from it in a fresh process and prints the speed in
// MB/s of text and that process's peak memory next to the text's size.
//
//   chapter_store_bench [chapters] [body bytes]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::string(argv[1]) == "--build") {
    return Build(argv[2], std::atoi(argv[3]));
  }
  const int chapters = argc > 1 ? std::atoi(argv[1]) : 20000;
  const size_t body_bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 6000;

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
  std::system(("rm -rf '" + folder + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
