#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>

namespace dvk::text {

namespace {

// The five bytes Windows-1252 leaves unassigned. glibc refuses them both ways;
// we carry them as the C1 controls of the same value so a stored file read and
// written again keeps its bytes.
bool isUnassignedByte(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// One conversion descriptor per thread and direction: iconv_t is not
// safe to share between threads.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != invalid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    iconv_t get()
    {
        if (m_cd == invalid())
            throw TextError("No se puede abrir la conversión de caracteres Windows-1252");
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return m_cd;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_cd;
};

iconv_t toCp1252()
{
    thread_local Converter c("WINDOWS-1252", "UTF-8");
    return c.get();
}

iconv_t fromCp1252()
{
    thread_local Converter c("UTF-8", "WINDOWS-1252");
    return c.get();
}

int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// The encoded bytes, or nullopt with `bad` set to the first character that
// Windows-1252 cannot write.
std::optional<QByteArray> encode(const QString &value, QString *bad)
{
    // Plain ASCII is the same in both: most plates, CUITs and amounts never need iconv.
    bool ascii = true;
    for (QChar c : value)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return value.toLatin1();

    QByteArray utf8 = value.toUtf8();
    QByteArray out(utf8.size(), Qt::Uninitialized); // never more bytes than UTF-8
    if (utf8.isEmpty())
        return QByteArray();

    iconv_t cd = toCp1252();
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        const auto lead = static_cast<unsigned char>(in[0]);
        const int len = std::min<int>(utf8SequenceLength(lead), int(inLeft));
        // U+0081 and the like are C2 xx in UTF-8.
        if (errno == EILSEQ && lead == 0xC2 && inLeft >= 2
            && isUnassignedByte(static_cast<unsigned char>(in[1]))) {
            *dst++ = in[1];
            --outLeft;
            in += 2;
            inLeft -= 2;
            continue;
        }
        if (bad)
            *bad = QString::fromUtf8(in, len);
        return std::nullopt;
    }
    out.truncate(dst - out.data());
    return out;
}

} // namespace

QString trimmed(const QString &value)
{
    qsizetype n = value.size();
    while (n > 0 && value[n - 1] == QLatin1Char(' '))
        --n;
    return value.left(n);
}

QString fixedWidth(const QString &value, int width)
{
    if (width <= 0)
        return QString();
    return trimmed(value).left(width).leftJustified(width, QLatin1Char(' '));
}

bool isWindows1252(const QString &value)
{
    return encode(value, nullptr).has_value();
}

void check(const QString &value, int width)
{
    QString bad;
    if (!encode(value, &bad))
        throw TextError(QStringLiteral("El carácter «%1» no puede escribirse en el juego de "
                                       "caracteres Windows-1252")
                            .arg(bad)
                            .toStdString());
    if (trimmed(value).size() > width)
        throw TextError(QStringLiteral("El texto excede los %1 caracteres del campo")
                            .arg(width)
                            .toStdString());
}

QByteArray toWindows1252(const QString &value)
{
    QString bad;
    if (auto bytes = encode(value, &bad))
        return *bytes;
    throw TextError(QStringLiteral("El carácter «%1» no puede escribirse en el juego de "
                                   "caracteres Windows-1252")
                        .arg(bad)
                        .toStdString());
}

QString fromWindows1252(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    QByteArray in = bytes;
    QByteArray out(in.size() * 3, Qt::Uninitialized); // € and friends take three bytes
    iconv_t cd = fromCp1252();
    char *src = in.data();
    size_t inLeft = size_t(in.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());

    while (inLeft > 0) {
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        // Whatever glibc will not decode is taken as the C1 control of that value.
        const auto b = static_cast<unsigned char>(*src);
        if (b < 0x80) { // cannot happen with a sane iconv; keep the byte as is
            *dst++ = char(b);
            --outLeft;
        } else {
            *dst++ = char(0xC0 | (b >> 6));
            *dst++ = char(0x80 | (b & 0x3F));
            outLeft -= 2;
        }
        ++src;
        --inLeft;
    }
    return QString::fromUtf8(out.constData(), dst - out.data());
}

bool unfitInStoredText(char32_t c)
{
    return c < 0x20 || c == U';' || (c >= 0x7F && c <= 0x9F);
}

int compareNoCase(const QString &a, const QString &b)
{
    return QString::compare(trimmed(a), trimmed(b), Qt::CaseInsensitive);
}

} // namespace dvk::text
