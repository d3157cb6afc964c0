#include "ArchiveWriter.h"

#include "OutputFile.h"
#include "ProgressPhase.h"
#include "StoreErrors.h"

#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace dvk {

namespace {

// Fast deflate: table files shrink well at any level, and a backup at the
// end of the day must not keep the clerk waiting.
constexpr zip_uint32_t compressionLevel = 1;

struct Watch {
    ProgressPhase &progress;
    double last = 0;
    bool cancelled = false;
};

void onProgress(zip_t *, double fraction, void *state)
{
    auto *w = static_cast<Watch *>(state);
    w->last = fraction;
    if (!w->progress.report(fraction))
        w->cancelled = true;
}

int onCancel(zip_t *, void *state)
{
    auto *w = static_cast<Watch *>(state);
    if (!w->cancelled && !w->progress.report(w->last))
        w->cancelled = true;
    return w->cancelled ? 1 : 0;
}

} // namespace

StepOutcome ArchiveWriter::write(const QString &archive, const QString &copiesFolder, const BackupManifest &manifest,
                                 ProgressPhase &progress)
{
    // libzip would make a new file with the umask's modes: it is made here first, private.
    if (!QFileInfo::exists(archive))
        if (const int fd = fileModes::createFile(QFile::encodeName(archive), O_WRONLY, fileModes::installation().file); fd >= 0)
            ::close(fd);
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = zipReason(&error);
        zip_error_fini(&error);
        return StepOutcome::failed(QStringLiteral("No se pudo crear %1: %2").arg(archive, why));
    }
    auto failed = [&](const QString &what) {
        const QString why = zipReason(zip_get_error(za));
        zip_discard(za);
        return StepOutcome::failed(QStringLiteral("%1: %2").arg(what, why));
    };

    const QByteArray json = manifest.toJson();
    zip_source_t *manifestSource = zip_source_buffer(za, json.constData(), zip_uint64_t(json.size()), 0);
    if (!manifestSource
        || zip_file_add(za, manifest.entryName().toUtf8().constData(), manifestSource, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(manifestSource);
        return failed(QStringLiteral("No se pudo escribir el manifiesto"));
    }
    for (const BackupManifest::File &f : manifest.files) {
        const QByteArray path = QFile::encodeName(QDir(copiesFolder).filePath(f.path));
        zip_source_t *source = zip_source_file(za, path.constData(), 0, -1);
        if (!source)
            return failed(QStringLiteral("No se pudo leer la copia de %1").arg(f.path));
        const zip_int64_t index = zip_file_add(za, f.path.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return failed(QStringLiteral("No se pudo agregar %1").arg(f.path));
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, compressionLevel);
    }

    // libzip writes to a temporary name beside the archive, made with the
    // archive's own modes (the caller made it private), and renames it when complete.
    Watch watch{progress};
    zip_register_progress_callback_with_state(za, 0.002, onProgress, nullptr, &watch);
    zip_register_cancel_callback_with_state(za, onCancel, nullptr, &watch);
    if (zip_close(za) != 0) {
        if (watch.cancelled) {
            zip_discard(za);
            QFile::remove(archive);
            return StepOutcome::cancelled();
        }
        const StepOutcome outcome = failed(QStringLiteral("No se pudo escribir %1").arg(archive));
        QFile::remove(archive);
        return outcome;
    }
    return StepOutcome::done();
}

} // namespace dvk
