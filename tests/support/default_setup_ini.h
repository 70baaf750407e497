// The setup.ini that a close writes from the default rules into an empty
// file: section 配置文件 and the 13 keys in their order, each line ending in
// CR LF. UTF-8 here; the file holds it in GBK.
#ifndef PAGEWICK_TESTS_SUPPORT_DEFAULT_SETUP_INI_H_
#define PAGEWICK_TESTS_SUPPORT_DEFAULT_SETUP_INI_H_

namespace pagewick {

inline constexpr char kDefaultSetupIniUtf8[] =
    "[配置文件]\r\n"
    "小说名称=陈二狗的妖孽人生\r\n"
    "网站编码=utf-8\r\n"
    "章节补全地址=http://www.quanben.net\r\n"
    "章节列表=http://www.quanben.net/chenergoudeyaonierensheng/\r\n"
    "列表开始=<div class=\"booklist\">\r\n"
    "列表结束=<div class=\"tishi\">\r\n"
    "章节开始=<li><a href=\"\r\n"
    "章节结束=\">\r\n"
    "标题开始=<h2>\r\n"
    "标题结束=</h2>\r\n"
    "正文开始=<div class=\"cont\">\r\n"
    "正文结束=<div class=\"chapter_Turnpage\">\r\n"
    "换行标记=<br />\r\n";

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_DEFAULT_SETUP_INI_H_
