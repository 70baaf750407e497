// The window definition of `Form1`: every control with its place, size,
// text, hint and tab order. Positions are pixels at 96 dpi within the parent.
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>

#include "app/app_texts.h"
#include "app/main.h"
#include "app/widget_text.h"

namespace pagewick {

namespace {

// The label is sized from its text and the font it inherits at this moment. There is no layout to
// measure it again, so a caller that changes the text later must call adjustSize() itself.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top,
                  const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  // Qt's default would guess the format from the text and could draw a caption with tags in it as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Height is 20 for every box; `text` and `hint` are UTF-8, and a null `hint` leaves the box
// without a tooltip.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top,
                    int width, const char* text, const char* hint = nullptr) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top, width, 20);
  // The boxes have no limit of their own; Qt's default would be 32767.
  edit->setMaxLength(std::numeric_limits<int>::max());
  // setValidator() does not take ownership, so the validator gets the edit as its parent and is
  // deleted with it.
  edit->setValidator(new SingleLineValidator(edit));
  if (hint) edit->setToolTip(QString::fromUtf8(hint));
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top,
                        int width, int height, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, top, width, height);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The explicit hide matters: a child that was never hidden itself would appear as soon as the
// window is shown.
HiddenTextView::HiddenTextView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setVisible(false);
}

// Must run before anything else touches a control, since the pointers have no value until they are
// set here. The constructor therefore calls it ahead of StatusLog, ConnectHandlers and FormCreate.
// The box texts given here are only starting values: FormCreate replaces them through ShowRules,
// and they remain if reading the settings throws.
void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kWindowCaption));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // The fixed-size hint above works on Windows only; this call holds the size on every platform.
  // The children sit at absolute positions and would not follow a resize.
  setFixedSize(826, 768);
  // The button-face colour as background, without making Button the
  // background role: that would turn every label's text role into ButtonText.
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  // Set before any child exists, because MakeLabel measures with the inherited font. The families
  // are tried in order, and the size is in pixels, like the positions, so the text keeps its
  // proportion to them.
  QFont song;
  song.setFamilies({QStringLiteral("SimSun"), QString::fromUtf8("宋体"),
                    QStringLiteral("NSimSun"), QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("AR PL UMing TW")});
  song.setPixelSize(12);
  setFont(song);

  Box1 = new QGroupBox(QString::fromUtf8("功能区"), this);
  Box1->setObjectName(QStringLiteral("Box1"));
  // Box1 ends at y = 449 and Box2 covers 456 to 763, which leaves 5 pixels below it in the
  // 768-pixel window.
  Box1->setGeometry(3, 1, 822, 448);

  novelName = MakeLabel(Box1, "novelName", 8, 20, "小说名称:");
  novelCode = MakeLabel(Box1, "novelCode", 224, 20, "网站编码:");
  novelIndex = MakeLabel(Box1, "novelIndex", 448, 20, "章节补全地址:");
  novelChapter = MakeLabel(Box1, "novelChapter", 8, 50, "章节列表地址:");
  novelListStart = MakeLabel(Box1, "novelListStart", 8, 93, "列表开始标记:");
  novelListEnd = MakeLabel(Box1, "novelListEnd", 424, 93, "列表结束标记:");
  ChapterStartEdit = MakeLabel(Box1, "ChapterStartEdit", 8, 143, "章节开始标记:");
  ChapterEndEdit = MakeLabel(Box1, "ChapterEndEdit", 424, 143, "章节结束标记:");
  novelTitleStart = MakeLabel(Box1, "novelTitleStart", 8, 199, "标题开始标记:");
  novelTitleEnd = MakeLabel(Box1, "novelTitleEnd", 424, 200, "标题结束标记:");
  novelBodyStart = MakeLabel(Box1, "novelBodyStart", 8, 255, "正文开始标记:");
  novelBodyEnd = MakeLabel(Box1, "novelBodyEnd", 424, 263, "正文结束标记:");
  // A final "&" marks no access character and is not drawn.
  QString tips_caption = QString::fromUtf8(kTipsCaption);
  if (tips_caption.endsWith(u'&')) tips_caption.chop(1);
  // Created empty and therefore measured empty, so it needs the second adjustSize() once the real
  // caption is in.
  tips = MakeLabel(Box1, "tips", 8, 347, "");
  tips->setText(tips_caption);
  tips->adjustSize();
  paralabel = MakeLabel(Box1, "paralabel", 8, 292, "换行标记:");
  notice = MakeLabel(Box1, "notice", 664, 352, "拒绝广告，从我做起！");
  thank = MakeLabel(Box1, "thank", 208, 320, kThankLine);

  QPalette red = tips->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  tips->setPalette(red);
  QPalette hot = notice->palette();
  hot.setColor(QPalette::WindowText, hot.color(QPalette::Link));
  notice->setPalette(hot);

  novelNameEdit = MakeEdit(Box1, "novelNameEdit", 64, 16, 145, "陈二狗的妖孽人生",
                           "此处填写待保存小说的名字");
  novelCodeBox = new QComboBox(Box1);
  novelCodeBox->setObjectName(QStringLiteral("novelCodeBox"));
  novelCodeBox->setGeometry(288, 16, 145, 20);
  // The order is fixed by its users: RulesInBoxes, ShowRules and novelCodeBoxChange take index 0
  // as UTF-8 and index 1 as GB2312.
  novelCodeBox->addItems({QStringLiteral("UTF-8"), QStringLiteral("GB2312")});
  novelCodeBox->setEditable(false);
  novelCodeBox->setCurrentIndex(0);
  novelIndex1 = MakeEdit(Box1, "novelIndex1", 528, 16, 289, kDefaultSiteAddress,
                         "有些网站的章节地址为短地址，此时需要填写详细地址！");
  novelList = MakeEdit(Box1, "novelList", 96, 46, 609, "");
  novelList->setText(QString::fromUtf8(kDefaultSiteAddress) +
                     QStringLiteral("/chenergoudeyaonierensheng/"));
  // The numbers in the captions give the order of the test steps: (1) fills listPageSource, (2)
  // cuts listBlock from it, (3) fetches chapterPageSource, (4) previews that. A step whose input
  // is still empty only logs a request for the earlier one.
  listViews = MakeButton(Box1, "listViews", 720, 44, 89, 25, "显示源码(1)");
  ChapterViews = MakeButton(Box1, "ChapterViews", 720, 84, 89, 25, "显示列表(2)");
  startBtn = MakeButton(Box1, "startBtn", 16, 392, 545, 41, "开始采集下载");
  // Stays off until bodyViewsClick has previewed a chapter.
  startBtn->setEnabled(false);
  bodyViews = MakeButton(Box1, "bodyViews", 720, 254, 89, 25, "测试正文(4)");
  listStart = MakeEdit(Box1, "listStart", 96, 88, 313, "<div class=\"booklist\">");
  listEnd = MakeEdit(Box1, "listEnd", 504, 89, 201, "<div class=\"tishi\">");
  ChapterStart = MakeEdit(Box1, "ChapterStart", 96, 139, 313, "<li><a href=\"");
  ChapterEnd = MakeEdit(Box1, "ChapterEnd", 504, 139, 201, "\">");
  titleStart = MakeEdit(Box1, "titleStart", 96, 195, 313, "<h2>");
  titleEnd = MakeEdit(Box1, "titleEnd", 504, 196, 201, "</h2>");
  bodyStart = MakeEdit(Box1, "bodyStart", 96, 251, 313, "<div class=\"cont\">");
  bodyEnd = MakeEdit(Box1, "bodyEnd", 504, 259, 209, "<div class=\"chapter_Turnpage\">");
  stopBtn = MakeButton(Box1, "stopBtn", 576, 392, 233, 41, "停止采集");
  // Enabled by startBtnClick just before the download and disabled again after it.
  stopBtn->setEnabled(false);
  savebtn = MakeButton(Box1, "savebtn", 728, 200, 57, 41, "保存");
  savebtn->setFocusPolicy(Qt::NoFocus);
  // Hidden but left enabled: startBtnClick saves through savebtn->click(), which does nothing on a
  // disabled button.
  savebtn->setVisible(false);
  paraedit = MakeEdit(Box1, "paraedit", 96, 288, 313, "<br />");
  ChapterView = MakeButton(Box1, "ChapterView", 720, 136, 89, 25, "显示章节(3)");

  Box2 = new QGroupBox(QString::fromUtf8("显示区"), this);
  Box2->setObjectName(QStringLiteral("Box2"));
  Box2->setGeometry(3, 456, 822, 307);
  novelText = new LogView(Box2);
  novelText->setObjectName(QStringLiteral("novelText"));
  novelText->setGeometry(2, 14, 818, 291);
  // With the bar always there, the wrapping width does not change when the log outgrows the view.
  novelText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  novelText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab leaves the view instead of typing a tab character into the log.
  novelText->setTabChangesFocus(true);
  novel = new HiddenTextView(Box2);
  novel->setObjectName(QStringLiteral("novel"));
  novel->setGeometry(560, 64, 185, 89);

  // Tab order: Box1's controls by their numbers, then Box2's log view.
  QWidget* order[] = {novelNameEdit, novelCodeBox, novelIndex1, novelList,
                      listViews,     ChapterViews, startBtn,    bodyViews,
                      listStart,     listEnd,      ChapterStart, ChapterEnd,
                      titleStart,    titleEnd,     bodyStart,   bodyEnd,
                      stopBtn,       paraedit,     ChapterView, novelText};
  // Links neighbours from front to back, 19 pairs for the 20 entries; `i + 1` keeps the last pair
  // inside the array. savebtn is left out because it takes no focus.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget::setTabOrder(order[i], order[i + 1]);
  }
  // The window is not shown yet; Qt remembers this choice and gives the box the focus once the
  // window becomes active.
  novelNameEdit->setFocus();
}

}  // namespace pagewick
