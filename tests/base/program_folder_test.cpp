/*
 * Checks where the program keeps its settings and novels: beside the executable when that folder
 * may be written and is no system folder, otherwise in the user's config and download folders. The
 * fixture builds a small disk under a temporary root, with bin and home, and describes it in
 * environment_; each test then compares the paths that FindProgramHome returns. Whether a folder
 * is writable is answered by writable_ and not by the real disk, so the user who runs the tests
 * makes no difference. The last test leaves the fixture aside and looks at the real executable.
 */
#include "base/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace pagewick {
namespace {

class ProgramHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final letters over the X's, so this has to be an array of its own and not
    // a pointer to a literal.
    char pattern[] = "/tmp/pagewick-home-XXXXXX";
    root_ = std::string(mkdtemp(pattern)) + "/";
    mkdir((root_ + "bin").c_str(), 0755);
    mkdir((root_ + "home").c_str(), 0755);
    environment_.programFolder = root_ + "bin/";
    environment_.home = root_ + "home";
    // The answer is read when the question is asked, so a test may still change writable_ after
    // SetUp.
    environment_.mayWrite = [this](const std::string& folder) {
      asked_ = folder;
      return writable_;
    };
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cleanup of " << root_;
  }
  // The folder of the file must exist already, since an ofstream creates none.
  void Write(const std::string& path, const std::string& bytes) const {
    std::ofstream(root_ + path, std::ios::binary) << bytes;
  }
  bool IsFolder(const std::string& path) const {
    struct stat info;
    return stat((root_ + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  std::string root_;
  HomeEnvironment environment_;
  bool writable_ = false;
  // The folder of the latest mayWrite question, or empty when none was asked.
  std::string asked_;
};

TEST_F(ProgramHomeTest, AWritableProgramFolderKeepsEverything) {
  writable_ = true;
  Write("bin/setup.ini", "[x]\r\n");
  const ProgramHome home = FindProgramHome(environment_);
  // The question is about the folder itself, with its closing slash, and not about setup.ini in
  // it.
  EXPECT_EQ(root_ + "bin/", asked_);
  EXPECT_EQ(root_ + "bin/setup.ini", home.settingsFile);
  EXPECT_EQ(root_ + "bin/", home.novelFolder);
  // The setup.ini in bin is the settings file itself here, so there is nothing to take over from
  // elsewhere.
  EXPECT_EQ("", home.shippedSettings);
  EXPECT_FALSE(IsFolder("home/.config"));
  EXPECT_FALSE(IsFolder("home/Downloads"));
}

// A commented-out line and other XDG names are passed over. Three values are unusable: a relative
// path, a name that merely begins with $HOME, and a string without its closing quote; with no
// other value the folder stays Downloads.
TEST_F(ProgramHomeTest, AnInstalledProgramUsesTheUsersFolders) {
  struct {
    const char* what;
    std::string configHome;  // relative to root_ when it starts with "@"
    std::string userDirs;    // user-dirs.dirs in the config folder; "" for none
    std::string settings;    // expected, relative to root_
    std::string novels;
  } cases[] = {
      {"defaults", "", "", "home/.config/pagewick/setup.ini", "home/Downloads/"},
      {"relative XDG_CONFIG_HOME is ignored", "cfg", "",
       "home/.config/pagewick/setup.ini", "home/Downloads/"},
      {"XDG_CONFIG_HOME", "@conf/", "", "conf/pagewick/setup.ini", "home/Downloads/"},
      {"download folder under $HOME", "",
       "# XDG_DOWNLOAD_DIR=\"$HOME/no\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/\xE4\xB8\x8B\xE8\xBD\xBD\"\n",
       "home/.config/pagewick/setup.ini", "home/\xE4\xB8\x8B\xE8\xBD\xBD/"},
      {"absolute download folder, escapes, last one wins", "@conf",
       "XDG_DOWNLOAD_DIR=\"$HOME/first\"\nXDG_DOWNLOAD_DIR=\"@dl/a\\\"b\\\\c\"\n",
       "conf/pagewick/setup.ini", "dl/a\"b\\c/"},
      {"unusable values fall back", "",
       "XDG_DOWNLOAD_DIR=\"rel/x\"\nXDG_DOWNLOAD_DIR=\"$HOMEx/y\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/open\n",
       "home/.config/pagewick/setup.ini", "home/Downloads/"},
  };
  for (const auto& c : cases) {
    // A new root for each case, so that folders made for one case cannot satisfy the checks of the
    // next.
    SetUp();
    auto resolve = [this](std::string text) {
      // The search starts over after each replacement and ends because root_ holds no "@". As
      // root_ ends in a slash, "@conf/" becomes the root followed by "conf/".
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, root_);
      return text;
    };
    environment_.configHome = resolve(c.configHome);
    if (!c.userDirs.empty()) {
      // The user-dirs.dirs file has to lie in the config folder under test: "@conf" gives "conf",
      // an empty or relative configHome gives "home/.config".
      const std::string config =
          c.configHome.rfind('@', 0) == 0 ? c.configHome.substr(1) : "home/.config";
      const std::string command = "mkdir -p '" + root_ + config + "'";
      ASSERT_EQ(0, std::system(command.c_str()));
      std::string dirs = resolve(c.userDirs);
      Write(config + "/user-dirs.dirs", dirs);
    }
    const ProgramHome home = FindProgramHome(environment_);
    EXPECT_EQ(root_ + c.settings, home.settingsFile) << c.what;
    EXPECT_EQ(root_ + c.novels, home.novelFolder) << c.what;
    EXPECT_EQ("", home.shippedSettings) << c.what;
    // FindProgramHome makes the folders it names, since nothing before it created the pagewick
    // folder or the download folder.
    EXPECT_TRUE(IsFolder(c.settings.substr(0, c.settings.rfind('/')))) << c.what;
    EXPECT_TRUE(IsFolder(c.novels)) << c.what;
    TearDown();
  }
  // The framework calls TearDown once more after the body; this gives that call a root of its own.
  SetUp();
}

TEST_F(ProgramHomeTest, AProgramInASystemFolderIsInstalledEvenWhereItMayWrite) {
  // As root may write in /usr/bin; only the answer is faked, nothing is
  // written outside root_.
  writable_ = true;
  struct {
    const char* folder;
    bool installed;
  } cases[] = {
      {"/usr/bin/", true},       {"/usr/local/bin/", true},  {"/usr/games/", true},
      {"/opt/pagewick/", true},  {"/opt/pw/bin/", true},     {"/bin/", true},
      {"/sbin/", true},          {"/usrx/bin/", false},      {"/home/u/usr/bin/", false},
      {"/srv/opt/", false},
  };
  // The system folder must be a whole part at the start of the path: /usrx/bin/ and /srv/opt/ do
  // not match, so they keep their files beside the program.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    environment_.programFolder = c.folder;
    const ProgramHome home = FindProgramHome(environment_);
    if (c.installed) {
      EXPECT_EQ(root_ + "home/.config/pagewick/setup.ini", home.settingsFile);
      EXPECT_EQ(root_ + "home/Downloads/", home.novelFolder);
    } else {
      EXPECT_EQ(std::string(c.folder) + "setup.ini", home.settingsFile);
      EXPECT_EQ(c.folder, home.novelFolder);
    }
  }
}

// The three steps build on each other. The first call also creates home/.config/pagewick, without
// which the later Write of the user's own setup.ini would have no folder to go to.
TEST_F(ProgramHomeTest, ShippedSettingsAreReadOnlyOnFirstStart) {
  EXPECT_EQ("", FindProgramHome(environment_).shippedSettings);  // none shipped
  Write("bin/setup.ini", "[x]\r\n");
  EXPECT_EQ(root_ + "bin/setup.ini", FindProgramHome(environment_).shippedSettings);
  Write("home/.config/pagewick/setup.ini", "[y]\r\n");
  EXPECT_EQ("", FindProgramHome(environment_).shippedSettings);  // not the first start
}

TEST(ProgramFolderTest, IsTheFolderOfTheRunningExecutable) {
  const std::string folder = ProgramFolder();
  ASSERT_EQ('/', folder.back());
  // Ties the test to the name of its own binary: it has to be built as base_test.
  EXPECT_EQ(0, access((folder + "base_test").c_str(), X_OK)) << folder;
  EXPECT_EQ(folder + "setup.ini", HomeIn(folder).settingsFile);
}

}  // namespace
}  // namespace pagewick
