// Fixed texts of the window, in UTF-8 as the source is written; the window
// turns them into widget text, the handlers into GBK.
#ifndef PAGEWICK_APP_APP_TEXTS_H_
#define PAGEWICK_APP_APP_TEXTS_H_

#include "settings/site_rules.h"  // kDefaultSiteAddress

namespace pagewick {

inline constexpr char kApplicationTitle[] = "Pagewick小说下载工具";
inline constexpr char kApplicationVersion[] = "1.0.0.0";
inline constexpr char kWindowCaption[] = "Pagewick小说下载工具 by Pagewick开发组";
inline constexpr char kTipsCaption[] =
    "提示：采集时会自动替换所有HTML标记！采集完成后会以您填写的小说名称自动保存在软件当前目录……&";
inline constexpr char kThankLine[] = "感谢每一位坚持连载的网络小说作者！";

}  // namespace pagewick

#endif  // PAGEWICK_APP_APP_TEXTS_H_
