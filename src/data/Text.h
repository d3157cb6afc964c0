#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace dvk {

// Raised when a text holds a character that Windows-1252 cannot write, or
// more characters than its field.
class TextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fixed-width text fields as the stored files know them: n characters of
// Windows-1252, padded with blanks on the right. In memory a value is held
// without its trailing blanks, so comparing and writing ignore them.
namespace text {

// The value without trailing blanks (leading blanks are kept: they matter to plates).
QString trimmed(const QString &value);

// Exactly `width` characters: trailing blanks removed, then cut or padded with blanks.
QString fixedWidth(const QString &value, int width);

// True when every character can be written in Windows-1252.
bool isWindows1252(const QString &value);

// Throws TextError naming the first character Windows-1252 cannot write, or
// the width, when the value (without trailing blanks) is longer than `width`.
void check(const QString &value, int width);

// Conversions with glibc iconv. toWindows1252 throws TextError on a character
// outside the code page; fromWindows1252 maps every byte (unassigned ones to
// the matching C1 control).
QByteArray toWindows1252(const QString &value);
QString fromWindows1252(const QByteArray &bytes);

// True for a character no stored text may hold: ";", the agency file's
// separator, and every control character (NUL, TAB, CR, LF, the rest of C0,
// DEL and C1), which would split a line of that file or cut a cell.
bool unfitInStoredText(char32_t c);

// Comparison without regard to case, trailing blanks ignored.
int compareNoCase(const QString &a, const QString &b);

} // namespace text
} // namespace dvk
