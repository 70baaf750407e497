/*
 * Turns the values that updates, rule checks, additions, moves and removals report into Chinese
 * sentences for the shelf. The functions keep no state and build on one another: a novel's
 * shortfall may hold a list failure, which in turn holds a page failure, and each level wraps the
 * words of the one below. A kind picks the sentence and decides which other fields are read. Where
 * a switch breaks out, the return after it gives the general answer, which is also what a value
 * outside the enumerators gets. English detail from the engine stays out of these sentences and is
 * fetched separately by ShortfallDetail and CheckStopDetail.
 */
#include "shelf/outcome_text.h"

#include <QStringList>

#include "base/text_codec.h"
#include "download/serial_update.h"
#include "settings/serial_rules.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// Remarks and shortfalls both write their chapter places through here, so the two word the same
// list alike.
QString Places(const std::vector<size_t>& places) {
  return FromUtf8(PlaceRanges(places));
}

}  // namespace

// Gives a phrase without closing punctuation, because callers put it after a colon or inside
// brackets. kNone gives an empty string, so a caller that embeds it should first know that the
// page failed.
QString PageFailureText(const PageFailure& failure) {
  switch (failure.kind) {
    case PageFailureKind::kNone: return QString();
    case PageFailureKind::kConnect: return QStringLiteral("连不上站点");
    case PageFailureKind::kTimeout: return QStringLiteral("站点没有按时回应");
    case PageFailureKind::kTls:
      return QStringLiteral(
          "书架不信任站点的证书：如果它是你自己的 CA 签发的，请在启动书架时指定这个 CA "
          "的证书文件（见 man pagewick-shelf）");
    case PageFailureKind::kRedirectRefused:
      return QStringLiteral("转向被拒绝：转向次数太多，或转到了 http、https 以外的地址");
    case PageFailureKind::kLimit: return QStringLiteral("页面超过了大小或时间的限制");
    case PageFailureKind::kHttpStatus:
      return QStringLiteral("站点回应 HTTP %1").arg(failure.status);
    case PageFailureKind::kInterrupted: return QStringLiteral("已停止");
    case PageFailureKind::kChapterTooLarge: {
      const size_t n = failure.bytes;
      // The limit is shown in the largest unit that divides it exactly, so the number is never
      // rounded: 8388608 becomes "8 MB", 524288 becomes "512 KB", and 1536 stays "1536 字节". Zero
      // is divisible by both units, so the n > 0 tests send it on to bytes.
      const QString size = n % (size_t{1} << 20) == 0 && n > 0
                               ? QStringLiteral("%1 MB").arg(n >> 20)
                           : n % 1024 == 0 && n > 0 ? QStringLiteral("%1 KB").arg(n >> 10)
                                                    : QStringLiteral("%1 字节").arg(n);
      return QStringLiteral("章节的各页加起来超过了 %1").arg(size);
    }
    case PageFailureKind::kOther: break;
  }
  return QStringLiteral("页面取不到");
}

// Unlike PageFailureText, kNone does not give an empty string here but shares the general sentence
// at the end, so call it only for a list that did fail.
QString ListFailureText(const ListFailure& failure) {
  switch (failure.kind) {
    case ListFailure::Kind::kNone: break;
    case ListFailure::Kind::kPage:
      // The arg that takes two strings fills both places in one pass, so an escape such as %2F
      // inside the address is not mistaken for the second place.
      return QStringLiteral("目录页 %1 取不到：%2")
          .arg(Shown(failure.address), PageFailureText(failure.page));
    case ListFailure::Kind::kFurtherPage:
      return QStringLiteral("目录的下一页 %1 取不到：%2")
          .arg(Shown(failure.address), PageFailureText(failure.page));
    // The page itself arrived, so failure.page is not consulted; the stored count is what shows
    // that an empty list is suspicious.
    case ListFailure::Kind::kNoChapter:
      return QStringLiteral("目录页 %1 上没有章节，章节库里却有 %2 章：站点的页面可能变了，"
                            "规则不再适用；书籍保持原样")
          .arg(Shown(failure.address))
          .arg(failure.stored);
  }
  return QStringLiteral("目录取不到");
}

// Which fields count depends on the kind: count for recut and lossy chapters, places for stale
// chapters and reposts, text for an address, a title or the encoding, and page only for a cover
// that could not be fetched.
QString RemarkText(const UpdateRemark& remark) {
  using Kind = UpdateRemark::Kind;
  switch (remark.kind) {
    // Here remark.text is passed on as GBK bytes and converted over there; the cover addresses
    // below go straight to Shown.
    case Kind::kEncodingText: return EncodingTextWarningText(remark.text);
    case Kind::kRecut:
      return QStringLiteral("规则改了：%1 个章节已从保存的页面按新规则重新截取").arg(remark.count);
    case Kind::kStale:
      // The number of chapters is taken from the same list as the places, so the two cannot
      // disagree.
      return QStringLiteral("规则改了，但第 %1 章的页面没有保存，这 %2 个章节还是按旧规则截取的文字")
          .arg(Places(remark.places))
          .arg(remark.places.size());
    case Kind::kLossy:
      return QStringLiteral("%1 个章节是旧版 Pagewick 只按 GBK 保存的，GBK 没有的字显示为“?”")
          .arg(remark.count);
    case Kind::kCoverAddress:
      return QStringLiteral("封面地址 %1 不是 http 或 https 地址，书籍没有封面")
          .arg(Shown(remark.text));
    case Kind::kCoverFailed:
      return QStringLiteral("封面 %1 取不到（%2），书籍没有封面")
          .arg(Shown(remark.text), PageFailureText(remark.page));
    case Kind::kCoverNoImage:
      return QStringLiteral("封面不是 JPEG、PNG 或 GIF 图片，书籍没有封面");
    case Kind::kRepost:
      // places holds the kept entry first and its repeat second, while the sentence names the
      // repeat first: {12, 40} reads as item 40 being a repost of item 12. An entry the list does
      // not have shows as 0 instead of being read past the end.
      return QStringLiteral("目录第 %1 项“%2”是第 %3 项重发的同一章（去重）：书里只在第 %3 项的位置留一份")
          .arg(remark.places.size() < 2 ? 0 : remark.places[1])
          .arg(Shown(remark.text))
          .arg(remark.places.empty() ? 0 : remark.places.front());
  }
  return QString();
}

// The row's short reason. An empty string means nothing fell short, and also stands for a kind the
// switch does not know.
QString ShortfallText(const NovelShortfall& why) {
  using Kind = NovelShortfall::Kind;
  switch (why.kind) {
    case Kind::kNone: return QString();
    case Kind::kChaptersFailed:
      return QStringLiteral("%1 个章节失败（第 %2 章）").arg(why.places.size()).arg(Places(why.places));
    case Kind::kChaptersMissing:
      // The first place is taken as the point where the book ends, so places has to be in
      // ascending order: {5, 6, 7} says the book ends before chapter 5. An empty list shows 0.
      return QStringLiteral("书籍在第 %1 章前结束：第 %2 章还不在章节存储里")
          .arg(why.places.empty() ? 0 : why.places.front())
          .arg(Places(why.places));
    case Kind::kList: return ListFailureText(why.list);
    // Only the address inside why.list is used; its own kind is not looked at. In contrast to the
    // list failure of the same name, no stored count is mentioned.
    case Kind::kNoChapter:
      return QStringLiteral("目录页 %1 上没有章节：站点的规则可能不再适用")
          .arg(Shown(why.list.address));
    case Kind::kSiteRules: return QStringLiteral("站点规则读不到");
    case Kind::kSiteFile:
      // Without a positive line number the sentence names the file alone.
      return why.line > 0 ? QStringLiteral("站点文件 %1 第 %2 行不能用作站点规则，请在“站点规则”里修改")
                                .arg(Shown(why.file))
                                .arg(why.line)
                          : QStringLiteral("站点文件 %1 不能用作站点规则，请在“站点规则”里修改")
                                .arg(Shown(why.file));
    case Kind::kFetchSetup: return QStringLiteral("书架没能准备好向站点取页面");
    // The row only points to the tooltip; the recorded reason itself comes from why.detail through
    // ShortfallDetail.
    case Kind::kEarlier: return QStringLiteral("旧版 Pagewick 记下的原因见提示");
    case Kind::kStoreBusy: return QStringLiteral("另一个下载正在使用这部小说的章节存储");
    case Kind::kRefused: return QStringLiteral("规则或章节存储不能使用");
    case Kind::kWriteFailed: return QStringLiteral("书籍写不了");
    case Kind::kInterrupted: return QStringLiteral("已停止");
    case Kind::kNotRecorded: return QStringLiteral("书架记不下这次更新的结果");
    case Kind::kListMisfit: {
      // The page is numbered only from the second one on: misfitPage 3 gives "目录第 3 页", while 0
      // and 1 both give plain "目录页".
      const QString page = why.misfitPage > 1 ? QStringLiteral("目录第 %1 页").arg(why.misfitPage)
                                              : QStringLiteral("目录页");
      // Any misfit other than a missing start is worded as a missing end, so a new ListMisfit
      // value would need its own branch here.
      return why.listMisfit == ListMisfit::kStartMissing
                 ? QStringLiteral("%1上找不到列表开始：站点的页面可能变了，书籍保持原样").arg(page)
                 : QStringLiteral("%1上列表开始后找不到列表结束：站点的页面可能变了，书籍保持原样")
                       .arg(page);
    }
  }
  return QString();
}

QString ShortfallDetail(const NovelShortfall& why) {
  // A list failure carries its detail on the page that failed, so that text goes first; when it is
  // empty, the shortfall's own detail is used as for the other kinds.
  if (why.kind == NovelShortfall::Kind::kList && !why.list.page.detail.empty()) {
    return Shown(why.list.page.detail);
  }
  return Shown(why.detail);
}

// kOther shares the last sentence, which sends the user to the tooltip, so whoever shows it has to
// supply the refusal's detail there.
QString AddRefusalText(const AddRefusal& why) {
  using Kind = AddRefusal::Kind;
  switch (why.kind) {
    case Kind::kNone: return QString();
    case Kind::kCheckFailed: return QStringLiteral("规则没有通过检查，没有添加");
    case Kind::kRulesFileMissing: return QStringLiteral("规则文件 %1 不存在").arg(FromPath(why.path));
    case Kind::kRulesFileUnreadable:
      return QStringLiteral("规则文件 %1 读不了").arg(FromPath(why.path));
    case Kind::kNoName: return QStringLiteral("小说没有名称：请填写“小说名称”");
    case Kind::kControlInName: return QStringLiteral("小说名称里有控制字符");
    case Kind::kNameTaken:
      return QStringLiteral("书架上已有《%1》，目录地址是 %2：先删除它，或换一个“小说名称”")
          .arg(Shown(why.name), Shown(why.address));
    case Kind::kListTaken:
      // Address first, name second: the reverse of the sentence for a taken name.
      return QStringLiteral("目录地址 %1 已经是《%2》的").arg(Shown(why.address), Shown(why.name));
    case Kind::kNoWorkingFolder: return QStringLiteral("不知道当前文件夹");
    case Kind::kBookIsFolder:
      return QStringLiteral("%1 是文件夹：请在“书籍文件”里写一个文件").arg(FromPath(why.path));
    case Kind::kNoBookFolder:
      return QStringLiteral("书籍文件 %1 所在的文件夹不存在").arg(FromPath(why.path));
    case Kind::kBookTaken:
      return QStringLiteral("书籍文件 %1 已经由《%2》写入：请换一个“书籍文件”")
          .arg(FromPath(why.path), Shown(why.name));
    case Kind::kSiteRulesUnreadable:
      return QStringLiteral("站点 %1 的规则文件 %2 读不了").arg(Shown(why.site), FromPath(why.path));
    case Kind::kBookName:
      return QStringLiteral("小说名称做不了书籍的文件名：请在“书籍文件”里写一个文件");
    case Kind::kOther: break;
  }
  return QStringLiteral("规则、名称、目录地址或书籍位置不行，详见提示");
}

QString RemoveRefusalText(const RemoveResult& result) {
  switch (result.outcome) {
    case RemoveOutcome::kRemoved: return QString();
    case RemoveOutcome::kUnknown: return QStringLiteral("书架上已经没有它");
    case RemoveOutcome::kBusy:
      // Busy has two causes, and the user has to wait for a different thing in each: another
      // download holding this novel's store, or the shelf's own update.
      return result.storeBusy ? QStringLiteral("它的章节库正被另一个下载使用，等它结束再删除")
                              : QStringLiteral("书架正在更新，等更新结束再删除");
    case RemoveOutcome::kFailed: break;
  }
  return QStringLiteral("书架改不了");
}

// Serves both the move of one novel, which reads name and address, and the move of a whole site,
// which reads site and newSite.
QString MoveRefusalText(const MoveRefusal& why) {
  using Kind = MoveRefusal::Kind;
  switch (why.kind) {
    case Kind::kNone: return QString();
    case Kind::kUpdateRunning: return QStringLiteral("书架正在更新，等更新结束再迁移");
    case Kind::kStoreBusy: return QStringLiteral("章节库正被另一个下载使用，等它结束再迁移");
    case Kind::kUnknownNovel: return QStringLiteral("书架上没有小说 %1").arg(Shown(why.name));
    case Kind::kUnknownSite: return QStringLiteral("书架上没有站点 %1").arg(Shown(why.site));
    case Kind::kNoSite:
      return QStringLiteral("目录地址 %1 里没有站点").arg(Shown(why.address));
    case Kind::kNotWebAddress:
      return QStringLiteral("目录地址 %1 不是 http 或 https 地址").arg(Shown(why.address));
    case Kind::kSameAddress:
      return QStringLiteral("《%1》的目录地址已经是 %2").arg(Shown(why.name), Shown(why.address));
    case Kind::kAddressTaken:
      return QStringLiteral("%1 已经是《%2》的目录地址").arg(Shown(why.address), Shown(why.name));
    case Kind::kNotAHost:
      return QStringLiteral("新站点 %1 不是“主机”或“主机:端口”").arg(Shown(why.newSite));
    case Kind::kSameSite:
      return QStringLiteral("站点 %1 已经是 %2").arg(Shown(why.site), Shown(why.newSite));
    case Kind::kCannotRead: return QStringLiteral("读不了 %1").arg(Shown(why.path));
    case Kind::kCannotWrite: return QStringLiteral("写不了 %1").arg(Shown(why.path));
    case Kind::kCannotDelete: return QStringLiteral("删不掉 %1").arg(Shown(why.path));
    case Kind::kFailed: break;
  }
  return QStringLiteral("书架改不了");
}

// The path is read only for the sentence after the switch.
QString RemoveNoteText(const RemoveNote& note) {
  switch (note.kind) {
    case RemoveNote::Kind::kStoreKept:
      return QStringLiteral("章节库打不开或不是这部小说的，已保留");
    case RemoveNote::Kind::kFileNotDeleted: break;
  }
  return QStringLiteral("删不掉 %1").arg(Shown(note.path));
}

QString CheckPageName(CheckPage page) {
  switch (page) {
    case CheckPage::kList: return QStringLiteral("目录页");
    case CheckPage::kListRegion: return QStringLiteral("目录区");
    case CheckPage::kSample: break;
  }
  return QStringLiteral("样章");
}

// Works in two steps. Marker, title and body failures are answered from the failure alone;
// kStopped leaves the first switch, and the second one words failure.stop with the page details
// kept in `check`. Both arguments must therefore come from the same check.
QString CheckFailureText(const CheckFailure& failure, const RuleCheck& check) {
  switch (failure.kind) {
    case CheckFailure::Kind::kMarkerMissing:
      // The page name and the rule's key are joined into one phrase, so CheckPageName has to
      // return a bare noun that "上" can follow.
      return QStringLiteral("%1上找不到%2").arg(CheckPageName(failure.page), FromUtf8(failure.key));
    case CheckFailure::Kind::kEmptyTitle: return QStringLiteral("标题是空的");
    case CheckFailure::Kind::kEmptyBody: return QStringLiteral("正文是空的");
    case CheckFailure::Kind::kStopped: break;
  }
  switch (failure.stop) {
    case CheckStop::kNone: break;
    case CheckStop::kInterrupted: return QStringLiteral("检查被中止");
    case CheckStop::kListFailed:
      // A further page is named by its address, since the user did not enter it; for the first
      // page the reason alone is given.
      return check.failedFurtherPage
                 ? QStringLiteral("目录的下一页 %1 取不到：%2")
                       .arg(Shown(check.failedAddress), PageFailureText(check.failedPage))
                 : QStringLiteral("目录页取不到：") + PageFailureText(check.failedPage);
    case CheckStop::kPatternBroken: return QStringLiteral("章节标记不能组成匹配式");
    case CheckStop::kNoSample: return QStringLiteral("目录里没有章节");
    case CheckStop::kSampleFailed:
      return check.failedFurtherPage
                 ? QStringLiteral("样章的下一页 %1 取不到：%2")
                       .arg(Shown(check.failedAddress), PageFailureText(check.failedPage))
                 : QStringLiteral("样章取不到：") + PageFailureText(check.failedPage);
  }
  return QString();
}

// kPageLimit gets its words from the return after the switch.
QString ChainEndWords(ChainEnd end) {
  switch (end) {
    case ChainEnd::kGoingOn: return QStringLiteral("没有结束");
    case ChainEnd::kNoNextLink: return QStringLiteral("没有下一页的链接");
    case ChainEnd::kStopAddress: return QStringLiteral("下一页的链接指向下一章或目录");
    case ChainEnd::kSeenBefore: return QStringLiteral("下一页的链接指向已经读过的页面");
    case ChainEnd::kPageLimit: break;
  }
  return QStringLiteral("到了页数上限");
}

// --- Rules: checking and suggesting them, the site encoding they name.

QString EncodingTextWarningText(const std::string& gbkText) {
  // Only the displayed value is converted to UTF-8; the classification below needs the bytes as
  // they stand in the rules.
  const QString value = Shown(GbkToUtf8(gbkText));
  // A name that does mean GBK gets its own sentence, because the site may well be GBK and only the
  // spelling keeps it from being read so. Everything else is called unknown.
  return ClassifyEncodingText(gbkText) == EncodingText::kGbkName
             ? QStringLiteral("网站编码=%1 按 UTF-8 读取：只有写成 gb2312 才按 GBK 读取，"
                              "GBK 的站点请写 网站编码=gb2312")
                   .arg(value)
             : QStringLiteral("网站编码=%1 不是认得的编码，按 UTF-8 读取：GBK 的站点请写 "
                              "网站编码=gb2312")
                   .arg(value);
}

// Only stops that come with foreign text give a detail: a failed list or sample page its transfer
// text, a broken pattern its error.
QString CheckStopDetail(const RuleCheck& check) {
  switch (check.stop) {
    case CheckStop::kListFailed:
    case CheckStop::kSampleFailed: return Shown(check.failedPage.detail);
    case CheckStop::kPatternBroken: return Shown(check.patternError);
    case CheckStop::kNone:
    case CheckStop::kInterrupted:
    case CheckStop::kNoSample: break;
  }
  return QString();
}

QString PlaceholderText(const RuleCheck& check) {
  switch (check.placeholderKind) {
    case Placeholder::kNone: break;
    case Placeholder::kPhrase:
      return QStringLiteral("含有占位文字“%1”").arg(FromLossless(check.placeholderPhrase));
    // With 35 characters found and a minimum of 200 this reads "只有 35 个字，少于最少字数 200".
    case Placeholder::kTooShort:
      return QStringLiteral("只有 %1 个字，少于最少字数 %2")
          .arg(check.placeholderCharacters)
          .arg(check.minimumCharacters);
  }
  return QString();
}

QString FetchSetupText() { return QStringLiteral("取页的设置不能用（例如 CA 证书文件读不到）"); }

// Markers are named in pairs, since a start is of no use without its end.
QString MissingRuleText(MissingRule missing) {
  switch (missing) {
    case MissingRule::kChapterList: return QStringLiteral("这一页没有章节目录");
    case MissingRule::kListMarkers: return QStringLiteral("列表开始、列表结束");
    case MissingRule::kLinkMarkers: return QStringLiteral("章节开始、章节结束（找不到恰好找出全部章节链接的标记）");
    case MissingRule::kChapterPages: return QStringLiteral("没有可比较的章节页");
    case MissingRule::kTitle: return QStringLiteral("标题开始、标题结束");
    case MissingRule::kBody: return QStringLiteral("正文开始、正文结束");
    case MissingRule::kNovelName: break;
  }
  return QStringLiteral("小说名称");
}

// Only the list page's failure is explained here.
QString SuggestionStopText(const Suggestion& suggestion) {
  switch (suggestion.stop) {
    case SuggestionStop::kInterrupted: return QStringLiteral("已取消");
    case SuggestionStop::kListFailed:
      return QStringLiteral("目录页读不到：") + PageFailureText(suggestion.listFailure);
    case SuggestionStop::kNone:
    case SuggestionStop::kDeclined: break;
  }
  return QString();
}

QString ConversionText(const std::string& configuration) {
  static const struct {
    const char* name;
    const char* text;
  } kTexts[] = {
      {"s2t", "简体→繁体"},
      {"t2s", "繁体→简体"},
      {"s2tw", "简体→台湾正体"},
      {"tw2s", "台湾正体→简体"},
      {"s2hk", "简体→香港繁体"},
      {"hk2s", "香港繁体→简体"},
      {"s2twp", "简体→台湾正体（并换成台湾用词）"},
      {"tw2sp", "台湾正体→简体（并换成大陆用词）"},
      {"t2tw", "繁体→台湾正体"},
      {"t2hk", "繁体→香港繁体"},
  };
  // The whole name has to match, so the order of the table does not matter: "s2tw" is not caught
  // by "s2t".
  for (const auto& t : kTexts) {
    if (configuration == t.name) return QString::fromUtf8(t.text);
  }
  return FromUtf8(configuration);
}

}  // namespace pagewick
