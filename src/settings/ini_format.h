// The INI text format of setup.ini, on the file's GBK bytes.
//
// Pure functions: they take the whole file content and return a value or the
// new content; no file is touched. The rules are those of the Windows profile
// functions applied to the bytes of the file:
//
//  - A line ends at CR LF, LF or a lone CR; the last line may have no line
//    break. A UTF-8 byte order mark at the very start is skipped when lines
//    are parsed and kept when the content is rewritten; no other conversion
//    is made (the file is GBK text).
//  - A line whose first non-blank byte is "[" and that holds a "]" is a
//    section header; the name lies between the "[" and the last "]".
//    Any other line holding "=" is a key line: the key name lies before the
//    first "=", the value after it. Lines without "=" are neither.
//  - Section and key names are compared with blanks (space, tab) around
//    them ignored and without regard to the case of ASCII letters; the
//    second byte of a double-byte GBK character is never case-folded.
//  - Only the first section of a name is used; keys before any section
//    header belong to no section.
#ifndef PAGEWICK_SETTINGS_INI_FORMAT_H_
#define PAGEWICK_SETTINGS_INI_FORMAT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pagewick {

// How the names of the content are read: as GBK (a lead byte 0x81-0xFE
// takes the byte after it, which may be "]" or an ASCII letter), or as
// UTF-8, whose characters hold no ASCII byte, so "]" always closes a
// section name. Values are bytes either way.
enum class IniText { kGbk, kUtf8 };

// The longest value that reading gives; the rest of a longer value is cut.
constexpr std::size_t kIniMaxValueBytes = 2047;

// The value of `key` in `section`, or std::nullopt when the section or the
// key is missing. The value is the text after the first "=" of the first
// line of that key, with blanks removed at both ends, then without one pair
// of enclosing quotation marks (two " or two ') when there is one, then cut
// to its first kIniMaxValueBytes bytes. A key with an empty value gives "".
// Any bytes, binary ones included, are accepted.
std::optional<std::string> IniReadValue(std::string_view content,
                                        std::string_view section,
                                        std::string_view key,
                                        IniText encoding = IniText::kGbk);

// Whether `section` has a header line in the content.
bool IniHasSection(std::string_view content, std::string_view section,
                   IniText encoding = IniText::kGbk);

// The content with `key` of `section` set to `value`:
//  - the first line of the key, as IniReadValue finds it, is replaced by
//    key "=" value and a line break, with the key spelled as passed;
//  - otherwise the line is added after the last non-blank line of the
//    section;
//  - otherwise "[" section "]" and the key line are appended at the end of
//    the content, after a line break when the content does not end with
//    one.
// The line breaks written are LF when every line break of the content is a
// lone LF, CR LF otherwise (an empty content included).
// Every other byte of the content is kept as it was.
//
// The value is written as it stands, except that
//  - a value that would not read back unchanged, because it begins or ends
//    with a blank or is enclosed in a pair of matching quotation marks, is
//    written inside double quotation marks, which reading takes off again;
//  - a value holding a line break is written only up to the first CR or LF,
//    which is all that reading would give back; the rest would otherwise
//    become lines of its own.
// A value longer than kIniMaxValueBytes is written whole.
std::string IniWriteValue(std::string_view content, std::string_view section,
                          std::string_view key, std::string_view value,
                          IniText encoding = IniText::kGbk);

// Whether the content's characters are UTF-8: it begins with a UTF-8 byte
// order mark, or it holds bytes beyond ASCII and all of them form UTF-8
// (GBK text almost never does). Pure ASCII is not UTF-8 here: it reads the
// same either way.
bool IniLooksUtf8(std::string_view content);

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_INI_FORMAT_H_
