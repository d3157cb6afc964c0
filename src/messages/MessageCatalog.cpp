/*
 * Holds the fixed table of standard messages and turns a request for one into the caption, text
 * and buttons to show. format() looks the id up through entry(), fills the placeholders of the
 * text from the request, and lets the entry's level decide the buttons and whether the program
 * must end. An id that isn't in the table still yields a message, one that reports the misuse. The
 * table is shared, built once and never changed, and its order by id is what the lookup relies on.
 */
#include "MessageCatalog.h"

#include <algorithm>
#include <array>

namespace dvk {

namespace {

// Ordered by id. Ids 22 and 44 to 53 belong to facilities this program does
// not offer (picture files, query by example, mail, news, sockets, the report
// writer) and are never raised; they are here so that every id of the
// catalogue resolves. There is no entry 32.
const std::array<CatalogEntry, 52> &catalogue()
{
    // Built on the first call and kept until the program ends, so pointers and spans into it stay
    // valid for callers. Ids 1 to 53 without 32 make the 52 entries. A new message must be
    // inserted at its place by id, not appended, or the binary search in entry() may miss it or
    // its neighbours; the size has to be raised both here and in the return type.
    static const std::array<CatalogEntry, 52> table{{
        {1, MessageLevel::Notice, QStringLiteral("Error de Retribución"),
          QStringLiteral("Error: (%ErrorText) al intentar acceder al registro de tabla %File .  Regresando a ventana previa.")},
        {2, MessageLevel::Notice, QStringLiteral("Acceso Denegado"),
          QStringLiteral("No pudo obtener acceso de escritura en Tabla %File")},
        {3, MessageLevel::Question, QStringLiteral("Registro Agregado"),
          QStringLiteral("Refistro agregado al archivo. ¿ Desea agregar otro ?")},
        {4, MessageLevel::Notice, QStringLiteral("Error en Agregar"),
          QStringLiteral("Un error fue experimentado durante la creación del registro. Error: %ErrorText.")},
        {5, MessageLevel::Notice, QStringLiteral("¿Agregar nuevo registro?"),
          QStringLiteral("Registro no encontrado, ¿desea agregar una nuevo?")},
        {6, MessageLevel::Notice, QStringLiteral("Error de Acceso"),
          QStringLiteral("El Archivo %File no puede ser cerrado.  Error: %ErrorText.")},
        {7, MessageLevel::Notice, QStringLiteral("Registro no fue Actualizado"),
          QStringLiteral("El registro puede haber sido fue modificado por otra estación.")},
        {8, MessageLevel::Notice, QStringLiteral("Registro no Actualizado"),
          QStringLiteral("Este registro fue modificado por otra estación. Los cambios serán mostrados ahora. Use el botón Ditto or Ctrl+' para restaurar sus cambios.")},
        {9, MessageLevel::Notice, QStringLiteral("Error al traer el Regisro"),
          QStringLiteral("Este registro fue modificado por otra estación. Los cambios serán mostrados ahora.\n"
          "Error: (%ErrorText) ")},
        {10, MessageLevel::Question, QStringLiteral("Cambios no seran Realizados!"),
          QStringLiteral("¿Desea Ud.cancelar?")},
        {11, MessageLevel::Question, QStringLiteral("Confirmar Borrado"),
          QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?")},
        {12, MessageLevel::Fatal, QStringLiteral("Error en creación de Tabla"),
          QStringLiteral("Error: (%ErrorText) creando %File.")},
        {13, MessageLevel::Notice, QStringLiteral("Registro no fue Borrado"),
          QStringLiteral("Un error (%ErrorText) fue experimentado al borrar del Archivo %File .")},
        {14, MessageLevel::Notice, QStringLiteral("Pedido Inválido"),
          QStringLiteral("Esta Ficha no puede ser usada para Borrar un registro")},
        {15, MessageLevel::Notice, QStringLiteral("Error Clave Duplicada"),
          QStringLiteral("Agregar este registro crea una clave duplicada para la clave: %Message")},
        {16, MessageLevel::Notice, QStringLiteral("Error en Contenido de campo"),
          QStringLiteral("El valor de %Field debe existir en tabla %Message.")},
        {17, MessageLevel::Notice, QStringLiteral("Error en Valor"),
          QStringLiteral("El valor del campo %Field debe estar en esta lista : %Message.")},
        {18, MessageLevel::Notice, QStringLiteral("Error de Rango"),
          QStringLiteral("El valor de %Field debe ser entre %Message.")},
        {19, MessageLevel::Notice, QStringLiteral("Error en Rango"),
          QStringLiteral("El valor de %Field debe ser menor que %Message.")},
        {20, MessageLevel::Notice, QStringLiteral("Error de Rango"),
          QStringLiteral("El valor de %Field debe ser mayor que %Message.")},
        {21, MessageLevel::Notice, QStringLiteral("Error Carga Archivo"),
          QStringLiteral("Archivo %File no pudo cargarse.  Error: %ErrorText.")},
        {22, MessageLevel::Notice, QStringLiteral("WMF Error"),
          QStringLiteral("Error al leer la imagen %File.")},
        {23, MessageLevel::Notice, QStringLiteral("Pedido Inválido"),
          QStringLiteral("Esta Ficha no puede ser usada para insertar un registro")},
        {24, MessageLevel::Notice, QStringLiteral("Transacción Cancelada"),
          QStringLiteral("Error: (%ErrorText) al intentar enmarcar una transacción sobre tabla %File.")},
        {25, MessageLevel::Notice, QStringLiteral("No hay Registros"),
          QStringLiteral("No se encontraron registros disponibles para procesar.")},
        {26, MessageLevel::Fatal, QStringLiteral("Error de Acceso"),
          QStringLiteral("Archivo (%File) no pudo ser abierto.  Error: %ErrorText.")},
        {27, MessageLevel::Notice, QStringLiteral("Procedimiento no definido"),
          QStringLiteral("El Procedimiento %Message no fue definido.")},
        {28, MessageLevel::Notice, QStringLiteral("Registro no fue Actualizado"),
          QStringLiteral("Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file.")},
        {29, MessageLevel::Fatal, QStringLiteral("Clave no fue reconstruida"),
          QStringLiteral("Error: (%ErrorText) reparando clave para tabla: %File.")},
        {30, MessageLevel::Notice, QStringLiteral("Clave Inválida"),
          QStringLiteral("%File : Clave inválida. Clave debe ser reconstruida.")},
        {31, MessageLevel::Notice, QStringLiteral("Registro NO leido"),
          QStringLiteral("Un registro bloqueado por otra terminal fue encontrado al leer de tabla %File .")},
        {33, MessageLevel::Notice, QStringLiteral("Error de Integridad Referencial (Borrado)"),
          QStringLiteral("Este registro esta siendo referenciado desde la tabla %File. Este registro no puede ser eliminado mientras exista esta referencia.")},
        {34, MessageLevel::Notice, QStringLiteral("Error de Integridad Referencial (Actualización)"),
          QStringLiteral("Este registro esta siendo referenciado desde la tabla %File. Los campo(s) linkeado(s) fueron configurados para que no permitan el cambio (RESTRICT en DCT) y serán vueltos a su valor original.")},
        {35, MessageLevel::Question, QStringLiteral("Error AutoNumeración"),
          QStringLiteral("Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar nuevamente?")},
        {36, MessageLevel::Question, QStringLiteral("Error en Borrar Registro"),
          QStringLiteral("Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?")},
        {37, MessageLevel::Question, QStringLiteral("Error al Actualizar"),
          QStringLiteral("Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?")},
        {38, MessageLevel::Question, QStringLiteral("Guardar Registro"),
          QStringLiteral("¿ Desea guardar los cambios?")},
        {39, MessageLevel::Question, QStringLiteral("Comienzo de Archivo"),
          QStringLiteral("El comienzo del archivo fue encontrado. ¿ Desea comenzar nuevamente desde el final del archivo?")},
        {40, MessageLevel::Question, QStringLiteral("Error Fin de Archivo"),
          QStringLiteral("El fin de Archivo fue encontrado . ¿ Desea comenzar nuevamente desde el comienzo ?")},
        {41, MessageLevel::Notice, QStringLiteral("Pedido Inválido"),
          QStringLiteral("Esta Ficha no puede ser usada para Actualizar un registro")},
        {42, MessageLevel::Program, QStringLiteral("Error de Uso"),
          QStringLiteral("Se ha intentado utilizar la tabla (%File) antes de estar ABIERTA")},
        {43, MessageLevel::Notice, QStringLiteral("Error al Abrir Vista"),
          QStringLiteral("Error: (%ErrorText) al intentar abrir la vista (VIEW) actual. Filtros y Rangos serán ignorados.")},
        {44, MessageLevel::Notice, QStringLiteral("Columna no soportada en QBE"),
          QStringLiteral("La columna %Field no puede usarse en la consulta.")},
        {45, MessageLevel::Notice, QStringLiteral("Error SMTP"),
          QStringLiteral("Error: (%ErrorText) al enviar el correo.")},
        {46, MessageLevel::Notice, QStringLiteral("NNTP Error"),
          QStringLiteral("Error: (%ErrorText) al enviar el mensaje.")},
        {47, MessageLevel::Notice, QStringLiteral("Error Winsock "),
          QStringLiteral("Error: (%ErrorText) en la conexión de red.")},
        {48, MessageLevel::Notice, QStringLiteral("WMF Error"),
          QStringLiteral("La imagen %File no pudo abrirse.")},
        {49, MessageLevel::Notice, QStringLiteral("WMF Parser Error"),
          QStringLiteral("La imagen %File no tiene un formato válido.")},
        {50, MessageLevel::Notice, QStringLiteral("WMF Parser Error"),
          QStringLiteral("La imagen %File está incompleta.")},
        {51, MessageLevel::Notice, QStringLiteral("WMF Parser Error"),
          QStringLiteral("La imagen %File contiene registros no soportados.")},
        {52, MessageLevel::Notice, QStringLiteral("Report Writer Error"),
          QStringLiteral("Error: (%ErrorText) al preparar el reporte.")},
        {53, MessageLevel::Notice, QStringLiteral("Report Writer Error"),
          QStringLiteral("El reporte %Message no pudo generarse.")},
    }};
    return table;
}

// Consulted by format() for entries of level Question only, so adding an id of another level here
// would change nothing.
bool hasCancel(int id)
{
    // The retry and save questions of a form also offer going back to it.
    return id == static_cast<int>(StdMsg::DeleteRetry)
        || id == static_cast<int>(StdMsg::UpdateRetry)
        || id == static_cast<int>(StdMsg::SaveChanges);
}

// Replaces the four placeholders in one pass from left to right. Inserted values are never scanned
// again, so a file name that itself contains "%Field" comes out unchanged. A "%" that starts none
// of the names is copied like any other character, and an empty value simply removes its
// placeholder: "Error: (%ErrorText)" becomes "Error: ()".
QString fillPlaceholders(const QString &text, const StandardMessage &m)
{
    // Points at the request's own strings instead of copying them; the slots live no longer than
    // this call, while the request is still there.
    struct Slot { QLatin1StringView name; const QString *value; };
    // The first name that matches wins. None of these is the beginning of another, so their order
    // is free; a longer name such as "%FileName" would have to stand before "%File".
    const Slot fields[] = {
        {QLatin1StringView("%File"), &m.file},
        {QLatin1StringView("%ErrorText"), &m.errorText},
        {QLatin1StringView("%Message"), &m.message},
        {QLatin1StringView("%Field"), &m.field},
    };
    QString out;
    // The 64 extra characters only save reallocations; longer values still fit, as the string
    // grows when needed.
    out.reserve(text.size() + 64);
    qsizetype i = 0;
    while (i < text.size()) {
        const Slot *hit = nullptr;
        if (text.at(i) == u'%') {
            for (const Slot &s : fields) {
                // The comparison is case-sensitive and doesn't ask for a word end, so "%File." and
                // "%File)" are both recognised and keep their punctuation.
                if (QStringView(text).mid(i).startsWith(s.name)) {
                    hit = &s;
                    break;
                }
            }
        }
        if (hit) {
            out += *hit->value;
            // Jumps over the whole name, five characters for "%File", so none of its letters reach
            // the output.
            i += hit->name.size();
        } else {
            out += text.at(i);
            ++i;
        }
    }
    return out;
}

} // namespace

// Finds an entry by binary search, or answers null when the id has none. The pointer leads into
// the shared table and must not be deleted.
const CatalogEntry *MessageCatalog::entry(int id)
{
    const auto &table = catalogue();
    // lower_bound stops at the first entry whose id is not below the one asked for, which need not
    // be the same id. Asking for 32 stops at 33, and 54 runs to the end; the test below turns both
    // into null.
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const CatalogEntry &e, int v) { return e.id < v; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

// A view of the table in id order; it copies nothing and remains valid after the call.
std::span<const CatalogEntry> MessageCatalog::entries()
{
    return catalogue();
}

// Appended by format() to each message that ends the program. It begins with two spaces because it
// follows directly after the sentence of the message.
const QString &MessageCatalog::endOfProgramSuffix()
{
    static const QString suffix = QStringLiteral("  Press OK to end this application");
    return suffix;
}

// Builds the message from its table entry in a fixed order: level and caption, then the filled
// text, then whatever the level adds. Only the text goes through fillPlaceholders(); a placeholder
// put in a title would be shown literally.
FormattedMessage MessageCatalog::format(const StandardMessage &m)
{
    const int id = static_cast<int>(m.id);
    FormattedMessage out;
    const CatalogEntry *e = entry(id);
    // Must be handled before anything reads the entry, which is null here. Id 32, for example,
    // gives "Mensaje estándar 32 no definido." followed by the end-of-program suffix, and the
    // result is marked as ending the program.
    if (!e) {
        // A caller naming a message that does not exist is a programming error.
        out.level = MessageLevel::Program;
        out.caption = QStringLiteral("Error de Uso");
        out.text = QStringLiteral("Mensaje estándar %1 no definido.").arg(id) + endOfProgramSuffix();
        out.endsProgram = true;
        return out;
    }

    out.level = e->level;
    out.caption = e->title;
    out.text = fillPlaceholders(e->text, m);
    switch (e->level) {
    // A notice keeps the buttons and default button that a new FormattedMessage starts with.
    case MessageLevel::Notice:
        break;
    case MessageLevel::Question:
        if (hasCancel(id)) {
            out.buttons = ButtonSet::YesNoCancel;
            // Buttons count from 1, so the third of Yes, No and Cancel is the default: an
            // absent-minded Enter goes back to the form instead of retrying, saving or giving up
            // the changes.
            out.defaultButton = 3;
        } else {
            out.buttons = ButtonSet::YesNo;
            // Without a Cancel button the default is the first one, so Enter answers Yes. This
            // holds for the delete confirmation too, as its level is Question.
            out.defaultButton = 1;
        }
        break;
    case MessageLevel::Fatal:
    case MessageLevel::Program:
        // The suffix goes on after the placeholders are filled, so it is never searched for them.
        // Entry 12 with error text "5" and file "AUTOS" reads "Error: (5) creando AUTOS.  Press OK
        // to end this application".
        out.text += endOfProgramSuffix();
        // Only a mark for the caller: this function formats the message and neither shows it nor
        // ends anything itself.
        out.endsProgram = true;
        break;
    }
    return out;
}

} // namespace dvk
