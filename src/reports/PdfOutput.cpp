#include "PdfOutput.h"

#include "PageRenderer.h"
#include "PageStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace dvk {

QString PdfOutput::write(const PageStore &pages, const QString &path, const QString &title,
                         const std::function<bool(int)> &goOn)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (pages.count() == 0)
        return QStringLiteral("El reporte no tiene páginas; no se escribió %1.").arg(shown);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("No se pudo crear %1: %2.").arg(shown, file.errorString());
    bool complete = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Dorvika Sellado"));
        const Page first = pages.page(0);
        writer.setPageSize(QPageSize(first.size, QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return QStringLiteral("No se pudo escribir %1.").arg(shown);
        }
        complete = PageRenderer::paintPages(painter, writer, pages, 0, pages.count() - 1, writer.resolution(), goOn);
        painter.end();
    }
    if (!complete) {
        file.cancelWriting();
        return QStringLiteral("Se detuvo la escritura; no se guardó %1.").arg(shown);
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        return QStringLiteral("No se pudo completar %1: %2.").arg(shown, file.errorString());
    return {};
}

} // namespace dvk
