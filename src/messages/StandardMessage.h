#pragma once

#include <QString>

namespace dvk {

// Identifiers of the standard message catalogue. The data layer only names
// the message and fills its placeholders; the layer that knows the window
// shows it.
enum class StdMsg : int {
    RetrieveError = 1,          // "Error de Retribución"
    AccessDenied = 2,           // "Acceso Denegado"
    RecordAdded = 3,
    AddError = 4,               // "Error en Agregar"
    AddNewRecord = 5,
    CloseError = 6,
    ChangedByOther = 7,         // "Registro no fue Actualizado"
    ChangedShowOther = 8,       // "Registro no Actualizado"
    FetchChanged = 9,
    ConfirmCancel = 10,
    ConfirmDelete = 11,         // "Confirmar Borrado"
    CreateError = 12,           // "Error en creación de Tabla" (fatal)
    DeleteError = 13,           // "Registro no fue Borrado"
    InvalidDeleteRequest = 14,
    DuplicateKey = 15,          // "Error Clave Duplicada"
    FieldNotInTable = 16,
    FieldNotInList = 17,
    RangeBetween = 18,
    RangeBelow = 19,
    RangeAbove = 20,
    LoadError = 21,
    InvalidInsertRequest = 23,
    TransactionCancelled = 24,
    NoRecords = 25,
    OpenError = 26,             // "Error de Acceso" (fatal)
    UndefinedProcedure = 27,
    UpdateError = 28,
    RebuildFailed = 29,         // "Clave no fue reconstruida" (fatal)
    InvalidKey = 30,            // "Clave Inválida"
    RecordLocked = 31,
    ReferentialDelete = 33,
    ReferentialUpdate = 34,
    AutoNumberFailed = 35,      // "Error AutoNumeración"
    DeleteRetry = 36,           // "Error en Borrar Registro"
    UpdateRetry = 37,           // "Error al Actualizar"
    SaveChanges = 38,           // "Guardar Registro"
    StartOfFile = 39,
    EndOfFile = 40,
    InvalidChangeRequest = 41,
    TableNotOpen = 42,          // "Error de Uso" (program)
    ViewOpenError = 43,
};

// One standard message to be shown, with the values of its placeholders.
struct StandardMessage {
    StdMsg id = StdMsg::RetrieveError;
    QString file;       // %File: the name the table was opened with
    QString errorText;  // %ErrorText: store text and code, "database is locked (5)"
    QString message;    // %Message: a detail, the key name for a duplicate key
    QString field;      // %Field: the label of the field concerned
};

} // namespace dvk
