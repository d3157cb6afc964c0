/*
 * Keeps window placements in an INI file, one section per procedure, and edits that file as a list
 * of lines. Each write loads the whole file, changes the keys it owns in memory and hands the full
 * text to an OutputFile, which is committed only after the write succeeded. Reading takes the same
 * route through IniLines and then turns the text values into a Placement. Section and key names
 * are compared without regard to case, and a file that exists but cannot be read is never
 * rewritten.
 */
#include "PlacementStore.h"

#include "OutputFile.h"

#include <QByteArrayList>
#include <QFile>

#include <utility>

namespace dvk {

namespace {

// QSettings would drop comments, re-sort the sections and percent-escape
// names such as "General", so the file is edited line by line instead: the
// lines this store does not own are written back byte for byte.
class IniLines {
public:
    // False when the file exists but cannot be read; a missing file is empty.
    bool load(const QString &path)
    {
        QFile file(path);
        if (!file.exists())
            return true;
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;

        // The mark is set aside so that a section header on the first line still begins with its
        // bracket; serialize puts it back in front.
        if (data.startsWith("\xEF\xBB\xBF")) {
            m_bom = data.left(3);
            data.remove(0, 3);
        }
        const qsizetype nl = data.indexOf('\n');
        // The first line end found sets the one used for writing. A file without a line end, or a
        // new one, gets the default of m_eol.
        if (nl >= 0)
            m_eol = nl > 0 && data.at(nl - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
        // Splitting empty data would give one empty line, and a new file would then start with a
        // blank.
        if (data.isEmpty())
            return true;
        m_lines = data.split('\n');
        // Text ending in a line feed splits into one extra empty piece. Kept, it would add a blank
        // line to the file at every save, since serialize ends each line itself.
        if (data.endsWith('\n'))
            m_lines.removeLast();
        for (QByteArray &line : m_lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        return true;
    }

    QByteArray serialize() const
    {
        QByteArray out = m_bom;
        for (const QByteArray &line : m_lines) {
            out += line;
            out += m_eol;
        }
        return out;
    }

    bool hasSection(const QByteArray &section) const { return findSection(section) >= 0; }

    std::optional<QByteArray> value(const QByteArray &section, const QByteArray &key) const
    {
        const qsizetype header = findSection(section);
        if (header < 0)
            return std::nullopt;
        const qsizetype end = sectionEnd(header);
        // The first matching key wins, which fits setValue: it rewrites the first copy and drops
        // later ones.
        for (qsizetype i = header + 1; i < end; ++i) {
            QByteArray k, v;
            if (splitKey(m_lines.at(i), &k, &v) && sameName(k, key))
                return v;
        }
        return std::nullopt;
    }

    void setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value)
    {
        const QByteArray line = key + '=' + value;
        qsizetype header = findSection(section);
        if (header < 0) {
            // Sets a new section off with a blank line, unless the file is empty or already ends
            // in one.
            if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
                m_lines.append(QByteArray());
            m_lines.append('[' + section + ']');
            m_lines.append(line);
            return;
        }
        qsizetype end = sectionEnd(header);
        qsizetype found = -1;
        for (qsizetype i = header + 1; i < end; ++i) {
            QByteArray k;
            if (!splitKey(m_lines.at(i), &k, nullptr) || !sameName(k, key))
                continue;
            if (found < 0) {
                m_lines[i] = line;
                found = i;
            } else {
                // A second copy would contradict the first on the next read.
                m_lines.removeAt(i);
                // The next line has moved into this index, so step back to look at it, and shorten
                // the section by the line removed.
                --i;
                --end;
            }
        }
        if (found >= 0)
            return;
        // After the section's last non-blank line, so the blank line that
        // separates it from the next section stays where it is.
        qsizetype at = header + 1;
        // With the header at 0, a key at 1, a blank at 2 and the next header at 3, the new line
        // goes in at 2 and the blank moves to 3.
        for (qsizetype i = header + 1; i < end; ++i) {
            if (!m_lines.at(i).trimmed().isEmpty())
                at = i + 1;
        }
        m_lines.insert(at, line);
    }

    void removeKey(const QByteArray &section, const QByteArray &key)
    {
        const qsizetype header = findSection(section);
        if (header < 0)
            return;
        const qsizetype end = sectionEnd(header);
        // Going from the end upward, a removal shifts only lines already looked at, so neither the
        // index nor the end needs adjusting. All copies of the key go.
        for (qsizetype i = end - 1; i > header; --i) {
            QByteArray k;
            if (splitKey(m_lines.at(i), &k, nullptr) && sameName(k, key))
                m_lines.removeAt(i);
        }
    }

private:
    static bool sameName(const QByteArray &a, const QByteArray &b)
    {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }

    static bool sectionName(const QByteArray &line, QByteArray *name)
    {
        const QByteArray t = line.trimmed();
        if (!t.startsWith('['))
            return false;
        // Text after the closing bracket is ignored, while a line without one is not a header and
        // so does not end the section before it.
        const qsizetype close = t.indexOf(']');
        if (close < 0)
            return false;
        *name = t.mid(1, close - 1).trimmed();
        return true;
    }

    static bool splitKey(const QByteArray &line, QByteArray *key, QByteArray *value)
    {
        const QByteArray t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
            return false;
        // The first equals sign divides the line, so a value may contain more of them. A line with
        // none, or with nothing before it, is not a key.
        const qsizetype eq = t.indexOf('=');
        if (eq <= 0)
            return false;
        *key = t.left(eq).trimmed();
        if (value)
            *value = t.mid(eq + 1).trimmed();
        return true;
    }

    qsizetype findSection(const QByteArray &section) const
    {
        // If a section name occurs twice, the first one is used for reading and writing alike; the
        // later one stays untouched.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            QByteArray name;
            if (sectionName(m_lines.at(i), &name) && sameName(name, section))
                return i;
        }
        return -1;
    }

    qsizetype sectionEnd(qsizetype header) const
    {
        // A section runs up to the next header or the end of the file. The result is one past its
        // last line, so an empty last section gives the line count.
        for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
            QByteArray name;
            if (sectionName(m_lines.at(i), &name))
                return i;
        }
        return m_lines.size();
    }

    QByteArrayList m_lines;
    QByteArray m_eol = "\r\n";
    QByteArray m_bom;
};

std::optional<int> toInt(const std::optional<QByteArray> &text)
{
    if (!text)
        return std::nullopt;
    // Text that is not a whole number, or does not fit an int, counts as absent, just like a
    // missing key.
    bool ok = false;
    const int v = text->toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

void save(const QString &path, const IniLines &ini)
{
    // Written as every output is: whole or not at all, with the installation's modes.
    OutputFile file(path);
    if (file.open().isFailed() || file.write(ini.serialize()).isFailed())
        return;
    file.commit();   // a failure leaves the old file; placement is not worth a message
}

const QByteArray kMaximize = "Maximize";
const QByteArray kMinimize = "Minimize";
const QByteArray kXPos = "XPos";
const QByteArray kYPos = "YPos";
const QByteArray kWidth = "Width";
const QByteArray kHeight = "Height";

} // namespace

PlacementStore::PlacementStore(QString filePath)
    : m_path(std::move(filePath))
{
}

std::optional<Placement> PlacementStore::read(const QString &procedure) const
{
    if (!QFile::exists(m_path))
        return std::nullopt;
    IniLines ini;
    const QByteArray section = procedure.toUtf8();
    if (!ini.load(m_path) || !ini.hasSection(section))
        return std::nullopt;

    // Anything other than Yes, including a missing key, counts as false.
    const auto yes = [&](const QByteArray &key) {
        const auto v = ini.value(section, key);
        return v && v->compare("Yes", Qt::CaseInsensitive) == 0;
    };
    Placement p;
    p.maximized = yes(kMaximize);
    p.minimized = yes(kMinimize);
    const auto x = toInt(ini.value(section, kXPos));
    const auto y = toInt(ini.value(section, kYPos));
    // Half a position is no use: with only one coordinate readable, the position stays unset. The
    // same goes for the size, which must also be positive.
    if (x && y)
        p.position = QPoint(*x, *y);
    const auto w = toInt(ini.value(section, kWidth));
    const auto h = toInt(ini.value(section, kHeight));
    if (w && h && *w > 0 && *h > 0)
        p.size = QSize(*w, *h);
    return p;
}

void PlacementStore::write(const QString &procedure, const Placement &p)
{
    IniLines ini;
    if (!ini.load(m_path))
        return;   // rewriting a file we could not read would lose its other sections
    const QByteArray section = procedure.toUtf8();
    const auto yesNo = [](bool b) { return b ? QByteArray("Yes") : QByteArray("No"); };
    ini.setValue(section, kMaximize, yesNo(p.maximized));
    ini.setValue(section, kMinimize, yesNo(p.minimized));

    // Position and size are stored only for a window in its normal state. Otherwise their keys are
    // removed, so that read does not pair old coordinates with the new state; they are also
    // removed when a normal window comes without them.
    const bool normal = !p.maximized && !p.minimized;
    if (normal && p.position) {
        ini.setValue(section, kXPos, QByteArray::number(p.position->x()));
        ini.setValue(section, kYPos, QByteArray::number(p.position->y()));
    } else {
        ini.removeKey(section, kXPos);
        ini.removeKey(section, kYPos);
    }
    if (normal && p.size) {
        ini.setValue(section, kWidth, QByteArray::number(p.size->width()));
        ini.setValue(section, kHeight, QByteArray::number(p.size->height()));
    } else {
        ini.removeKey(section, kWidth);
        ini.removeKey(section, kHeight);
    }
    save(m_path, ini);
}

void PlacementStore::writeSectorsMarker()
{
    IniLines ini;
    if (!ini.load(m_path))
        return;
    // Repeated calls leave a single line, since setValue overwrites an existing key instead of
    // adding another.
    ini.setValue("__Dont_Touch_Me__", "Sectors", "0");
    save(m_path, ini);
}

} // namespace dvk
