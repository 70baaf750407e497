// The window in a home other than its program folder: an installed copy.
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/main.h"
#include "form_fixture.h"
#include "window_driver.h"

namespace pagewick {
namespace {

// Checks a window whose settings, novels and shipped defaults lie in separate folders, as in an
// installed copy. The fixture lays out bin, config and novels in the temporary folder and
// describes them in home_, which a test may still change until MakeHomeForm hands it to the
// window. Each test then checks both where files appear and where they must not.
const std::string kSection = "[\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE]\r\n";  // [配置文件]
const std::string kNameKey = "\xD0\xA1\xCB\xB5\xC3\xFB\xB3\xC6";        // 小说名称

class ProgramHomeFormTest : public FormFixture {
 protected:
  void SetUp() override {
    // Must come first: it creates the folder that Path builds on.
    FormFixture::SetUp();
    for (const char* sub : {"bin", "config", "novels"}) mkdir(Path(sub).c_str(), 0755);
    // The last field, shippedSettings, starts empty; a test that wants shipped defaults sets it
    // before making the form.
    home_ = ProgramHome{Path("config/setup.ini"), Path("novels/"), ""};
  }
  std::unique_ptr<TForm1> MakeHomeForm() {
    auto form = std::make_unique<TForm1>(nullptr, home_);
    form->SetFailureSink([this](const std::string& text) { reports_.push_back(text); });
    return form;
  }
  ProgramHome home_;
};

TEST_F(ProgramHomeFormTest, FirstStartReadsTheShippedSettingsAndWritesTheUsersOwn) {
  const std::string shipped = kSection + kNameKey + "=\xCA\xE9\r\n";  // 书
  WriteFile("bin/setup.ini", shipped);
  home_.shippedSettings = Path("bin/setup.ini");
  {
    auto form = MakeHomeForm();
    EXPECT_EQ(QString::fromUtf8("书"), form->novelNameEdit->text());
    form->novelNameEdit->setText(QString::fromUtf8("书二"));
  }
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(shipped, ReadFile("bin/setup.ini"));
  // Position 0 means the file starts with this section and the edited name; the window's other
  // keys may follow. The shipped copy above must be unchanged.
  EXPECT_EQ(0u, ReadFile("config/setup.ini").find(kSection + kNameKey + "=\xCA\xE9\xB6\xFE\r\n"));
}

TEST_F(ProgramHomeFormTest, NovelsGoToTheNovelFolderAndTheLogShowsThePath) {
  auto form = MakeHomeForm();
  form->novelNameEdit->setText("n");
  // click() works from code even though the button is hidden from users.
  form->savebtn->click();
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(FileExists("novels/n.txt"));
  EXPECT_FALSE(FileExists("n.txt"));
  const QStringList messages = LogMessages(*form);
  ASSERT_EQ(1, messages.size());
  EXPECT_EQ(QString::fromUtf8("保存成功,路径为:") + QString::fromStdString(Path("novels/n.txt")),
            messages[0]);
  // Closing writes the settings, so only now can their place be checked: the config folder, not
  // the program folder.
  form.reset();
  EXPECT_TRUE(FileExists("config/setup.ini"));
  EXPECT_FALSE(FileExists("setup.ini"));
}

}  // namespace
}  // namespace pagewick
