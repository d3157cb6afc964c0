#pragma once

#include "PageModel.h"

#include <QByteArray>
#include <QHash>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <vector>

class QIODevice;

namespace dvk {

class TypeSetter;

// A PDF of report pages set in the standard PDF fonts (Helvetica, as wide as
// the renderer's Arial), so no font is embedded and each page is a short
// compressed list of texts, rules and boxes: a year of daily detail writes
// in a fraction of the time a general PDF engine needs. Positions come from
// the same type setter as the screen's and the printer's.
class PdfDocument {
public:
    // A page's content, compressed, with the image files it shows.
    struct PreparedPage {
        QSizeF size;            // inches
        QByteArray content;
        QStringList images;     // the page's /Im0, /Im1, ...
    };

    // Empty when a text holds a character outside the standard fonts'
    // encoding (Windows-1252). Needs no document: pages can be prepared on
    // several threads, each with a type setter of its own.
    static std::optional<PreparedPage> prepare(const Page &page, TypeSetter &types);

    PdfDocument(QIODevice &out, const QString &title);
    // Each false when the device refused the bytes.
    bool add(const PreparedPage &page);
    bool finish();

private:
    bool write(const QByteArray &bytes);
    int beginObject();
    int reserveObject();
    void beginObject(int number);
    // The image's object, 0 when the file cannot be read.
    int writeImage(const QString &file);

    QIODevice &m_out;
    qint64 m_written = 0;
    bool m_failed = false;
    std::vector<qint64> m_offsets;   // of each object, by number; 0 at the free entry
    std::vector<int> m_pageObjects;
    QHash<QString, int> m_images;    // file -> object, 0 when it could not be read
};

} // namespace dvk
