#include "PdfOutput.h"

#include "OutputFile.h"
#include "PageRenderer.h"
#include "PageStore.h"
#include "PdfDocument.h"
#include "TypeSetter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace dvk {
namespace {

// Refused: the file took no more bytes; it keeps the reason, and its commit refuses with it.
enum class Written { Complete, Stopped, Refused, Failed, NeedsFullFonts };

// Pages are prepared a batch at a time on a few threads, each with a type
// setter of its own, and written in order; a batch is short enough for a
// stop to be felt at once.
std::vector<std::optional<PdfDocument::PreparedPage>> preparedBatch(const PageStore &pages, int first, int count)
{
    std::vector<std::optional<PdfDocument::PreparedPage>> batch(count);
    std::atomic<int> next{0};
    const auto work = [&] {
        TypeSetter types;
        for (int i; (i = next++) < count;)
            batch[i] = PdfDocument::prepare(pages.page(first + i), types);
    };
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return batch;
}

// The pages in the standard fonts; a text they cannot set stops it at once.
Written writeStandard(const PageStore &pages, QIODevice &device, const QString &title,
                      const std::function<bool(int)> &goOn)
{
    constexpr int batchPages = 64;
    PdfDocument document(device, title);
    for (int first = 0; first < pages.count(); first += batchPages) {
        const auto batch = preparedBatch(pages, first, std::min(batchPages, pages.count() - first));
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!batch[i])
                return Written::NeedsFullFonts;
            if (!document.add(*batch[i]))
                return Written::Refused;
            if (goOn && !goOn(first + int(i) + 1))
                return Written::Stopped;
        }
    }
    return document.finish() ? Written::Complete : Written::Refused;
}

// Qt's PDF engine, which embeds the fonts: for texts beyond Windows-1252.
Written writeEmbedded(const PageStore &pages, QIODevice &device, const QString &title,
                      const std::function<bool(int)> &goOn)
{
    QPdfWriter writer(&device);
    writer.setResolution(int(TypeSetter::units));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Dorvika Sellado"));
    writer.setPageSize(QPageSize(pages.page(0).size, QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return Written::Failed;
    const bool complete =
        PageRenderer::paintPages(painter, writer, pages, 0, pages.count() - 1, writer.resolution(), goOn);
    painter.end();
    return complete ? Written::Complete : Written::Stopped;
}

} // namespace

QString PdfOutput::folder(const QString &workingFolder)
{
    const QString folder = QDir(workingFolder).filePath(QStringLiteral("Reportes"));
    if (QFileInfo(folder).isDir())
        return folder;
    QFileDevice::Permissions modes = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (QFile::permissions(workingFolder) & QFileDevice::WriteGroup)
        modes |= QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    // Made with its modes, never open to others even for a moment; the
    // umask may have taken the group's, which are given back.
    if (!QDir().mkdir(folder, modes) && !QFileInfo(folder).isDir())
        return {};
    QFile::setPermissions(folder, modes);
    return folder;
}

QString PdfOutput::write(const PageStore &pages, const QString &path, const QString &title,
                         const std::function<bool(int)> &goOn)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (pages.count() == 0)
        return QStringLiteral("El reporte no tiene páginas; no se escribió %1.").arg(shown);
    Written written = Written::NeedsFullFonts;
    std::optional<OutputFile> file;
    for (const auto way : {writeStandard, writeEmbedded}) {
        file.emplace(path);
        if (const Result opened = file->open(); opened.isFailed())
            return QStringLiteral("No se pudo crear %1: %2.").arg(shown, opened.error().errorText);
        written = way(pages, *file->device(), title, goOn);
        if (written != Written::NeedsFullFonts)
            break;
        file->discard();
    }
    if (written == Written::Stopped || written == Written::Failed) {
        file->discard();
        return written == Written::Stopped ? QStringLiteral("Se detuvo la escritura; no se guardó %1.").arg(shown)
                                           : QStringLiteral("No se pudo escribir %1.").arg(shown);
    }
    if (const Result committed = file->commit(); committed.isFailed())
        return QStringLiteral("No se pudo completar %1: %2.").arg(shown, committed.error().errorText);
    return {};
}

} // namespace dvk
