#include "cli/update_notice.h"

#include <dlfcn.h>

#include <string>

#include "base/program_folder.h"
#include "cli/notice_module.h"

namespace pagewick {

namespace {

// Where the module is: beside the program in a build, else where the
// package puts it, relative to the program's folder.
void* LoadNoticeModule() {
  const std::string folder = ProgramFolder();
  for (const std::string& path :
       {folder + PAGEWICK_NOTICE_MODULE_FILE,
        folder + PAGEWICK_NOTICE_MODULE_FROM_PROGRAM "/" PAGEWICK_NOTICE_MODULE_FILE}) {
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return nullptr;
}

}  // namespace

std::string NewChaptersNotice(const LibraryUpdateResult& result) {
  std::string body;
  for (const UpdateSummary::Fresh& fresh : SummarizeUpdate(result).withNew) {
    body += (body.empty() ? "" : ", ") + fresh.novel + " +" + std::to_string(fresh.chapters);
  }
  return body;
}

bool SendNotice(const std::string& body) {
  // Loaded once and kept: Qt's threads and atexit handlers outlive a call.
  static void* const module = LoadNoticeModule();
  if (module == nullptr) return false;
  using Send = int (*)(const char*);
  const auto send = reinterpret_cast<Send>(::dlsym(module, PAGEWICK_NOTICE_SYMBOL_NAME));
  return send != nullptr && send(body.c_str()) != 0;
}

}  // namespace pagewick
