#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Run it again after changing a seed here; the files are committed. Files whose
names begin with "crash-" or "regression-" are findings kept for replay and
are left alone.
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def field(data):
    """One field of the fuzz input layout: backslashes doubled, then "\\|"."""
    return data.replace(b"\\", b"\\\\") + b"\\|"


def gbk(text):
    return text.encode("gbk")


LIST_PAGE = gbk(
    '<div class="booklist">\r\n'
    '<li><a href="/b/1.html">第一章 开始</a></li>\r\n'
    '<li><a href="/b/2.html">第二章 路上</a></li>\n'
    '<li><a href="/b/3.html">第三章\n断行</a></li>\n'
    '</div><div class="tishi">')
BODY = gbk('第一段<br />第二段&nbsp;&nbsp;<p>三</p>&ldquo;话&rdquo;&hellip;&amp;lt;')

SEEDS = {
    "markers": {
        # choice byte, marker, second marker, text
        "title": b"\x00" + field(b"<h2>") + field(b"</h2>") + b"<div><h2>Title</h2></div>",
        "start_inside": b"\x00" + field(b"ab") + field(b"b") + b"abcb",
        "missing_start": b"\x00" + field(b"xyz") + field(b"7") + b"0123456789",
        "trail_byte": b"\x00" + field(b"A") + field(b"B") + b"\x81AAB",
        "straddle": b"\x00" + field(gbk("“")) + field(b"") + gbk("啊“"),
        "utf8_as_gbk": b"\x00" + field(b"<br />") + field(b"\n\r") + "第".encode() + b"<br />x<br />",
        "zero_byte": b"\x00" + field(b"<y") + field(b"z") + b"x<y\x00<y",
        "overlap": b"\x00" + field(b"aa") + field(b"b") + b"aaa",
        "planted": b"\x03" + field(gbk("第")) + field(gbk("章")) + gbk("第一章第二章"),
    },
    "chapter_text_cleaner": {
        # line-break marker, body
        "example": field(b"<br />") + BODY,
        "entities": field(b"<br />") + b"a&amp;lt;b x &lt;b&gt; y &amp;hellip; &#183;&quot;&mdash;",
        "lone_lt": field(b"<br />") + b"1 < 2 and 3 > 2 <<b>> &nb<i>sp;",
        "broken_tag": field(b"<br />") + b"<a\nhref=x>text<b\x85>&nbsp;\x00<i>",
        "no_marker": field(b"") + b"x<br />y<BR>z&NBSP;&nbsp",
        "gbk_marker": field(gbk("〓")) + gbk("甲〓乙〓") + b"\x81<\x81>",
        "marker_in_tag": field(b"<p") + b"<p class=a>x</p>&amp;lt;&l<b>t;",
        "nbsp_marker": field(b"sp") + b"&nbsp;&nbsp;a&nb<i>sp;&hellip;&hellip;\x81&amp;gt;",
    },
    "chapter_cleanup": {
        # two 删除行 phrases, body
        "ad_lines": field(gbk("本站")) + field(b"www") + gbk("一\n\r本站 x\n\r二\r\n&nbsp;三　 \rwww.\n"),
        "lead_before_line_end": field(b"x") + field(b"") + b"x\n\x81\rx\x81\nx\r\n  \xa1\xa1&emsp;",
        "blanks_only": field(b"z") + field(b"") + gbk("　\n\r&nbsp;&ensp;\t\r\n甲 &emsp;"),
        "zero_byte": field(b"a") + field(b"b") + b"a\x00b\nb\x00a\ra",
    },
    "chapter_link_scanner": {
        # start marker, end marker, prefix, list region
        "default": field(b'<li><a href="') + field(b'">') + field(b"http://127.0.0.1:8080") + LIST_PAGE,
        "plain": field(b"<a href=") + field(b">") + field(b"http://x")
        + b"<li><a href=/b/1.html>One</a></li>\n<li><a href=/b/2.html>Two</a></li>",
        "nested": field(b"<a") + field(b">") + field(b"p") + b"<a <a x>",
        "empty_markers": field(b"") + field(b"") + field(b"p") + b"ab\ncd\x85e",
        "bad_pattern": field(b"(") + field(b"x") + field(b"") + b"(abcx",
        "syntax": field(b"<a.*?href=") + field(b"(>|/>)") + field(b"/") + b"<a id=1 href=2>x<a href=3/>",
        "alternative": field(b"a|b") + field(b"c") + field(b"") + b"xxbyyac",
        "lf_end_marker": field(b"") + field(b"\n") + field(b"") + b"a\r\nb\rc\n",
        "crlf_search_start": field(b"") + field(b"\n\r") + field(b"") + b"x\n\r\n\r\n\r",
        "backtrack": field(b"(a+)+") + field(b"b") + field(b"") + b"a" * 40,
        # No match starts at the LF of a CR LF pair after the CR was tried.
        "whitespace_before_link": field(b"\\s<a") + field(b">") + field(b"http://x.cn/")
        + b"x\r\n<a 1>\r\n<a 2>\n<a 3>",
        # Escapes that the classic library reads as their character.
        "classic_escape": field(b'<a href="\\i') + field(b'">') + field(b"p")
        + b'<a href="i1.html"><a href="\\i.html">',
        "classic_digits": field(b"\\8\\9\\F") + field(b"\\y") + field(b"p") + b"89Fy 89F\\y",
        # Each search backtracks over the rest of the list.
        "slow_marker": field(b"(?:[^<]|<)*X") + field(b">") + field(b"p")
        + b"<a 1><a 2><a 3>" * 20 + b"X",
    },
    "ini_format": {
        # choice byte (section, key), value, content
        "fresh": b"\x00" + field(gbk("陈二狗的妖孽人生")) + b"",
        "existing": b"\x00" + field(b'<li><a href="')
        + gbk("[配置文件]\r\n小说名称=旧名\r\n换行标记=<br />\r\n[其他]\r\nKey=1\r\n"),
        "quotes": b"\x08" + field(b'">') + b"[Section]\r\nkey = ' x '\r\nK=\"q\"\r\n",
        "blanks": b"\x09" + field(b"  padded\t") + b"\xef\xbb\xbf[a]\nk=1\r[A]\r\nKEY=2",
        "no_newline": b"\x0d" + field(b"v") + b"[a]\r\nk=1",
        "long": b"\x04" + field(b"x" * 2100) + b"[Section]\r\nKey=old\r\n",
        "binary": b"\x02" + field(b"a\x00b=c") + b"[[x]\r\n k \t= \x00\r\n\r\n\r\n[y]\r\n",
    },
    "address": {
        "plain": b"http://127.0.0.1:8080/book/1.html",
        "no_scheme": b"www.example.com/a b",
        "https": b"HTTPS://example.com/",
        "ftp": b"ftp://example.com/",
        "bad_port": b"http://example.com:8o/x",
        "user": b"http://user:pw@example.com:81/a/b#c?d=1#e",
        "backslash": b"http:\\\\example.com\\" + gbk("书\\") + b"x",
        "query": b"http://h/a#b/c=d#e f\x7f",
        "crlf": b"http://127.0.0.1\r\nX-Injected=1/x\r\ny",
    },
    "response_reader": {
        # choice byte (0 close, 1 socket error, 2 silence), piece seed, stream
        "length": b"\x00\x00HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "short_length": b"\x00\x07HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"x" * 60,
        "chunked": b"\x00\x03HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        b"5\r\nhello\r\n6 ext\r\n world\r\n0\r\n\r\n",
        "chunked_cut": b"\x00\x00HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
        "until_close": b"\x00\x01HTTP/1.0 200 OK\nServer: x\n continued\n\nbody until close",
        "continue": b"\x00\x00HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
        "not_found": b"\x02\x00HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno",
        "redirect": b"\x00\x05HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n",
        "location_200": b"\x01\x00HTTP/1.1 200 OK\r\nLocation: /y\r\nContent-Length: 1\r\n\r\n",
        "no_content": b"\x00\x00HTTP/1.1 204 No Content\r\n\r\n",
        "headers_cut": b"\x00\x00HTTP/1.1 200 OK\r\nServer: x\r\n",
        "garbage": b"\x00\x00\x00\xff garbage status\r\n\r\n",
        "long_line": b"\x00\x00HTTP/1.1 200 OK\r\nX: " + b"a" * 16400 + b"\r\n\r\n",
        "huge_length": b"\x00\x00HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx",
        "chunk_16_digits": b"\x00\x02HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        b"000000000000000A\r\n0123456789\r\n00000000000000000\r\n\r\n",
        "chunk_too_large": b"\x00\x00HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        b"2\r\nab\r\n10000000000000000\r\nabc",
        "body_limit": b"\x03\x04HTTP/1.1 200 OK\r\n\r\n0123456789abcdef" + b"x" * 8,
        "length_limit": b"\x05\x00HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n0123456789abcdefg",
        "head_limit": b"\x06\x09HTTP/1.1 200 OK\r\n" + b"X-Filler: abcdefghij\r\n" * 12 + b"\r\nok",
        "silent_body": b"\x02\x00HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc",
    },
    "text_encoding": {
        "ascii": b"<html>plain</html>\n",
        "chinese": "第一章 “开始”".encode(),
        "bom": "\ufeff中文".encode(),
        "emoji": "a😀b".encode(),
        "cut": "中".encode()[:2],
        "overlong": b"\xc0\x80\xe0\x80\x80\x9f\xbf",
        "gbk_page": gbk("中文页面"),
        "unmapped": "\u0e01\u00e9".encode(),
    },
    # One byte per choice of the site's builder: encoding, pieces, rules.
    "window_reading": {
        "utf8_lacking": bytes([0, 3, 3, 0, 4, 1, 3, 5, 2, 3, 6, 1, 4, 3, 2, 0, 1, 2, 3, 4, 5]) * 6,
        "gbk_raw": bytes([1, 3, 3, 0, 4, 1, 3, 5, 2, 3, 6, 1, 4, 3, 2, 0, 1, 2, 3, 4, 5]) * 6,
        "tags": bytes([0] + [5, 0, 5, 1] * 30),
        "markers": bytes([0, 2, 4, 3, 5] * 25),
        "short": b"\x00",
    },
}


def main():
    corpus = os.path.join(HERE, "corpus")
    for target, seeds in SEEDS.items():
        folder = os.path.join(corpus, target)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if not name.startswith(("crash-", "regression-")):
                os.remove(os.path.join(folder, name))
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
