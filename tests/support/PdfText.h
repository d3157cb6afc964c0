#pragma once

#include <QProcess>
#include <QStringList>

// The text of a PDF as `pdftotext -layout` reads it back, one entry a page.
// Empty when the tool failed or the file holds no page.
inline QStringList pdfPages(const QString &file)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The page's lines with their runs of blanks made one, for matching.
inline QStringList pdfLines(const QString &page)
{
    QStringList lines;
    for (QString line : page.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}
