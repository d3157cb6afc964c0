/*
 * Turns libzip's errors into Spanish texts. The first overload splits the library's error into its
 * zip code and system code; the second prefers the system's reason when there is one and otherwise
 * goes by the zip code.
 */
#include "StoreErrors.h"

#include "OutputFile.h"

#include <cerrno>
#include <zip.h>

namespace dvk {

QString zipReason(zip_error_t *error)
{
    // The second number is an errno only for errors of the system type; for others, such as
    // zlib's, it means something else and is passed as 0.
    return zipReason(zip_error_code_zip(error),
                     zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0);
}

QString zipReason(int zipCode, int systemCode)
{
    // A failed write with ENOSPC is explained by the errno; with 0 it falls through to the general
    // text below. Close, rename, temporary file and remove errors have no text of their own, so
    // without an errno they end in the numbered default.
    if (systemCode != 0 && (zipCode == ZIP_ER_READ || zipCode == ZIP_ER_WRITE || zipCode == ZIP_ER_OPEN
                            || zipCode == ZIP_ER_SEEK || zipCode == ZIP_ER_CLOSE || zipCode == ZIP_ER_RENAME
                            || zipCode == ZIP_ER_TMPOPEN || zipCode == ZIP_ER_REMOVE))
        return OutputFile::reason(systemCode);
    switch (zipCode) {
    case ZIP_ER_OK: return QStringLiteral("sin error");
    case ZIP_ER_CRC: return QStringLiteral("su control CRC no coincide");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("sus datos comprimidos están dañados");
    case ZIP_ER_EOF: return QStringLiteral("termina antes de lo que declara");
    case ZIP_ER_INCONS:
    case ZIP_ER_NOZIP: return QStringLiteral("no es un archivo zip completo");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("usa una compresión que el programa no conoce");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("está cifrado");
    case ZIP_ER_MEMORY: return QStringLiteral("no hay memoria suficiente");
    case ZIP_ER_NOENT: return QStringLiteral("falta una entrada");
    case ZIP_ER_READ: return OutputFile::reason(EIO);
    case ZIP_ER_WRITE: return QStringLiteral("no se pudo escribir");
    case ZIP_ER_OPEN: return QStringLiteral("no se pudo abrir");
    case ZIP_ER_CANCELLED: return QStringLiteral("se canceló");
    case ZIP_ER_TELL:
    case ZIP_ER_SEEK: return QStringLiteral("no se puede recorrer");
    default: return QStringLiteral("error %1 del formato zip").arg(zipCode);
    }
}

} // namespace dvk
