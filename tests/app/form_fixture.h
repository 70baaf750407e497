// A window in a temporary program folder, with failure reports captured.
#ifndef PAGEWICK_TESTS_APP_FORM_FIXTURE_H_
#define PAGEWICK_TESTS_APP_FORM_FIXTURE_H_

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.h"
#include "base/text_codec.h"
#include "support/file_bytes.h"

namespace pagewick {

// Gives each test its own temporary program folder and builds windows that keep their files there.
// Failure reports land in reports_ instead of a message box that would block the test, so a test
// can check them even after its window is destroyed. Tests go through the file helpers with names
// relative to that folder.
class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pagewick-form-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array. The slash lets
    // Path simply append a name.
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    // Some tests take away write permission, and rm cannot empty a folder that is not writable.
    std::string command = "chmod -R u+w '" + folder_ + "' && rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cleanup of " << folder_;
  }

  std::unique_ptr<TForm1> MakeForm() {
    auto form = std::make_unique<TForm1>(nullptr, HomeIn(folder_));
    form->SetFailureSink([this](const std::string& text) { reports_.push_back(text); });
    return form;
  }

  std::string Path(const std::string& name) const { return folder_ + name; }
  bool FileExists(const std::string& name) const {
    return std::ifstream(Path(name)).good();
  }
  std::string ReadFile(const std::string& name) const {
    return ReadFileBytes(Path(name));
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(Path(name), bytes);
  }
  static std::string Utf8ToGbkForTest(const std::string& utf8) { return Utf8ToGbk(utf8); }

  std::string folder_;
  std::vector<std::string> reports_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_APP_FORM_FIXTURE_H_
