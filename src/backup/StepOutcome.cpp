/*
 * Turns an errno into a sentence for the clerk, with several codes sharing one where the remedy is
 * the same.
 */
#include "StepOutcome.h"

#include <cerrno>
#include <cstring>

namespace dvk {

QString systemReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    // A used-up quota reads like a full disk.
    case EDQUOT: return QStringLiteral("No hay espacio suficiente en el disco");
    case EFBIG: return QStringLiteral("El archivo supera el tamaño que admite el disco");
    case EROFS: return QStringLiteral("El disco está protegido contra escritura");
    case EACCES:
    case EPERM: return QStringLiteral("No tiene permiso para escribir allí");
    case ENOENT: return QStringLiteral("La carpeta o el archivo no existe");
    case ENOTDIR: return QStringLiteral("No es una carpeta");
    case EIO:
    case ENODEV:
    case ENXIO:
    case ESTALE: return QStringLiteral("El disco fue retirado o no responde");
    // strerror answers in the locale's encoding, so the text is converted from that and not as
    // UTF-8.
    default: return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

} // namespace dvk
