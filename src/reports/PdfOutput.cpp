#include "PdfOutput.h"

#include "PageRenderer.h"
#include "OutputFile.h"
#include "PageStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace dvk {

QString PdfOutput::write(const PageStore &pages, const QString &path, const QString &title,
                         const std::function<bool(int)> &goOn)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (pages.count() == 0)
        return QStringLiteral("El reporte no tiene páginas; no se escribió %1.").arg(shown);
    OutputFile file(path);
    if (const Result opened = file.open(); opened.isFailed())
        return QStringLiteral("No se pudo crear %1: %2.").arg(shown, opened.error().errorText);
    bool complete = false;
    {
        QPdfWriter writer(file.device());
        writer.setResolution(1200);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Dorvika Sellado"));
        const Page first = pages.page(0);
        writer.setPageSize(QPageSize(first.size, QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.discard();
            return QStringLiteral("No se pudo escribir %1.").arg(shown);
        }
        complete = PageRenderer::paintPages(painter, writer, pages, 0, pages.count() - 1, writer.resolution(), goOn);
        painter.end();
    }
    if (!complete) {
        file.discard();
        return QStringLiteral("Se detuvo la escritura; no se guardó %1.").arg(shown);
    }
    if (const Result committed = file.commit(); committed.isFailed())
        return QStringLiteral("No se pudo completar %1: %2.").arg(shown, committed.error().errorText);
    return {};
}

} // namespace dvk
