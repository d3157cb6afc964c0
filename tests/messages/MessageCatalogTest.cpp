/*
 * Checks the catalog of standard messages from two sides: the stored entries, and the caption,
 * text, buttons and program-ending flag that format() builds from them. One table pairs ids with
 * their levels, another pairs filled-in messages with their exact result. Other tests walk
 * entries() instead and so reach ids that the level table does not list. The tests read constant
 * data and change nothing shared, so their order does not matter.
 */
#include "MessageCatalog.h"

#include <gtest/gtest.h>

#include <set>

using namespace dvk;

namespace {

// Printing QString in failure messages.
std::string s(const QString &q) { return q.toStdString(); }

// A row in kLevels pins the exact level of one id. The table has 41 rows and the catalog 52 ids,
// so the rest are covered by the tests that walk entries().
struct LevelCase {
    StdMsg id;
    MessageLevel level;
};

// Every id the data layer can raise, with the level that decides whether the
// program survives the message.
const LevelCase kLevels[] = {
    {StdMsg::RetrieveError, MessageLevel::Notice},
    {StdMsg::AccessDenied, MessageLevel::Notice},
    {StdMsg::RecordAdded, MessageLevel::Question},
    {StdMsg::AddError, MessageLevel::Notice},
    {StdMsg::AddNewRecord, MessageLevel::Notice},
    {StdMsg::CloseError, MessageLevel::Notice},
    {StdMsg::ChangedByOther, MessageLevel::Notice},
    {StdMsg::ChangedShowOther, MessageLevel::Notice},
    {StdMsg::FetchChanged, MessageLevel::Notice},
    {StdMsg::ConfirmCancel, MessageLevel::Question},
    {StdMsg::ConfirmDelete, MessageLevel::Question},
    {StdMsg::CreateError, MessageLevel::Fatal},
    {StdMsg::DeleteError, MessageLevel::Notice},
    {StdMsg::InvalidDeleteRequest, MessageLevel::Notice},
    {StdMsg::DuplicateKey, MessageLevel::Notice},
    {StdMsg::FieldNotInTable, MessageLevel::Notice},
    {StdMsg::FieldNotInList, MessageLevel::Notice},
    {StdMsg::RangeBetween, MessageLevel::Notice},
    {StdMsg::RangeBelow, MessageLevel::Notice},
    {StdMsg::RangeAbove, MessageLevel::Notice},
    {StdMsg::LoadError, MessageLevel::Notice},
    {StdMsg::InvalidInsertRequest, MessageLevel::Notice},
    {StdMsg::TransactionCancelled, MessageLevel::Notice},
    {StdMsg::NoRecords, MessageLevel::Notice},
    {StdMsg::OpenError, MessageLevel::Fatal},
    {StdMsg::UndefinedProcedure, MessageLevel::Notice},
    {StdMsg::UpdateError, MessageLevel::Notice},
    {StdMsg::RebuildFailed, MessageLevel::Fatal},
    {StdMsg::InvalidKey, MessageLevel::Notice},
    {StdMsg::RecordLocked, MessageLevel::Notice},
    {StdMsg::ReferentialDelete, MessageLevel::Notice},
    {StdMsg::ReferentialUpdate, MessageLevel::Notice},
    {StdMsg::AutoNumberFailed, MessageLevel::Question},
    {StdMsg::DeleteRetry, MessageLevel::Question},
    {StdMsg::UpdateRetry, MessageLevel::Question},
    {StdMsg::SaveChanges, MessageLevel::Question},
    {StdMsg::StartOfFile, MessageLevel::Question},
    {StdMsg::EndOfFile, MessageLevel::Question},
    {StdMsg::InvalidChangeRequest, MessageLevel::Notice},
    {StdMsg::TableNotOpen, MessageLevel::Program},
    {StdMsg::ViewOpenError, MessageLevel::Notice},
};

// Looks entries up through the enum, so it also proves that the numeric value of a StdMsg is the
// id stored in the catalog.
TEST(MessageCatalog, EveryStdMsgHasAnEntryOfItsLevel)
{
    for (const LevelCase &c : kLevels) {
        const CatalogEntry *e = MessageCatalog::entry(c.id);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer; a missing
        // entry ends the test here. The cast is there to print the id as a number.
        ASSERT_NE(e, nullptr) << static_cast<int>(c.id);
        EXPECT_EQ(e->id, static_cast<int>(c.id));
        EXPECT_EQ(e->level, c.level) << e->id;
        EXPECT_FALSE(e->title.isEmpty()) << e->id;
        EXPECT_FALSE(e->text.isEmpty()) << e->id;
    }
}

// Compares the catalog with the full list of expected ids, so both a lost entry and an extra one
// fail.
TEST(MessageCatalog, HoldsIdsOneToFiftyThreeExceptThirtyTwo)
{
    std::set<int> ids;
    // Starting from 0 makes the first id at least 1. The strict comparison in the loop also fails
    // on a repeated id, which the set alone would absorb unnoticed.
    int previous = 0;
    for (const CatalogEntry &e : MessageCatalog::entries()) {
        EXPECT_GT(e.id, previous) << "entries must be ordered and unique";
        previous = e.id;
        ids.insert(e.id);
        // Compares addresses, not contents: entry() must hand out a pointer to the very element
        // that entries() iterates over, not to a copy.
        EXPECT_EQ(MessageCatalog::entry(e.id), &e);
    }
    std::set<int> expected;
    for (int id = 1; id <= 53; ++id)
        if (id != 32)
            expected.insert(id);
    EXPECT_EQ(ids, expected);
    // The values just outside both ends, the gap in the middle and a negative number must give
    // nullptr instead of a neighbouring entry.
    for (int missing : {0, 32, 54, -1})
        EXPECT_EQ(MessageCatalog::entry(missing), nullptr) << missing;
}

// One message with the complete result expected from format(). The default button counts from 1,
// so 1 is OK or Yes, and 3 is Cancel in a Yes, No, Cancel box.
struct FormatCase {
    const char *name;
    StandardMessage msg;
    const char *caption;
    const char *text;
    ButtonSet buttons;
    int defaultButton;
    bool endsProgram;
};

// Builds a message from UTF-8 literals. The braces fill StandardMessage by position, so the
// parameter order here must follow its members. Parts left out become empty strings, which keeps
// the table rows short.
StandardMessage msg(StdMsg id, const char *file = "", const char *error = "",
                    const char *message = "", const char *field = "")
{
    return {id, QString::fromUtf8(file), QString::fromUtf8(error), QString::fromUtf8(message),
            QString::fromUtf8(field)};
}

// Texts are compared to the last character, so spelling, double blanks and a trailing blank all
// count, and a change to a catalog text needs the same change here. In the last row the file name
// is itself "%Message%ErrorText" and the message is "boom"; the file name must come out untouched,
// which a second round of replacement would break.
const FormatCase kFormats[] = {
    {"fatal create error names the file",
     msg(StdMsg::CreateError, "/x/General/Rubros.DVK", "unable to open database file (14)"),
     "Error en creación de Tabla",
     "Error: (unable to open database file (14)) creando /x/General/Rubros.DVK."
     "  Press OK to end this application",
     ButtonSet::Ok, 1, true},
    {"duplicate key names the key",
     msg(StdMsg::DuplicateKey, "/x/AUTOS/SELLADOS/REC2026.DVK", "", "REC:x_Recibo"),
     "Error Clave Duplicada",
     "Agregar este registro crea una clave duplicada para la clave: REC:x_Recibo",
     ButtonSet::Ok, 1, false},
    {"double blank before the second sentence",
     msg(StdMsg::RetrieveError, "R.DVK", "database is locked (5)"),
     "Error de Retribución",
     "Error: (database is locked (5)) al intentar acceder al registro de tabla R.DVK .  "
     "Regresando a ventana previa.",
     ButtonSet::Ok, 1, false},
    {"the half-translated update error",
     msg(StdMsg::UpdateError, "R.DVK", "disk I/O error (10)"),
     "Registro no fue Actualizado",
     "Un error (disk I/O error (10)) fue experimentado al realizar cambioses to the R.DVK file.",
     ButtonSet::Ok, 1, false},
    {"two lines, the second ending in a blank",
     msg(StdMsg::FetchChanged, "", "changed (0)"),
     "Error al traer el Regisro",
     "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora.\n"
     "Error: (changed (0)) ",
     ButtonSet::Ok, 1, false},
    {"field and detail",
     msg(StdMsg::FieldNotInList, "", "", "A, M", "Competencia"),
     "Error en Valor",
     "El valor del campo Competencia debe estar en esta lista : A, M.",
     ButtonSet::Ok, 1, false},
    {"question with Yes as default",
     msg(StdMsg::RecordAdded),
     "Registro Agregado", "Refistro agregado al archivo. ¿ Desea agregar otro ?",
     ButtonSet::YesNo, 1, false},
    {"cancel question",
     msg(StdMsg::ConfirmCancel),
     "Cambios no seran Realizados!", "¿Desea Ud.cancelar?",
     ButtonSet::YesNo, 1, false},
    {"delete confirmation",
     msg(StdMsg::ConfirmDelete),
     "Confirmar Borrado", "¿ Está seguro que desea eliminar el registro seleccionado?",
     ButtonSet::YesNo, 1, false},
    {"delete retry offers Cancel as default",
     msg(StdMsg::DeleteRetry),
     "Error en Borrar Registro",
     "Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?",
     ButtonSet::YesNoCancel, 3, false},
    {"update retry offers Cancel as default",
     msg(StdMsg::UpdateRetry),
     "Error al Actualizar",
     "Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?",
     ButtonSet::YesNoCancel, 3, false},
    {"save question offers Cancel as default",
     msg(StdMsg::SaveChanges),
     "Guardar Registro", "¿ Desea guardar los cambios?",
     ButtonSet::YesNoCancel, 3, false},
    {"programming error ends the program",
     msg(StdMsg::TableNotOpen, "/x/General/Peri2026.DVK"),
     "Error de Uso",
     "Se ha intentado utilizar la tabla (/x/General/Peri2026.DVK) antes de estar ABIERTA"
     "  Press OK to end this application",
     ButtonSet::Ok, 1, true},
    {"a value is not expanded again",
     msg(StdMsg::AccessDenied, "%Message%ErrorText", "", "boom"),
     "Acceso Denegado", "No pudo obtener acceso de escritura en Tabla %Message%ErrorText",
     ButtonSet::Ok, 1, false},
};

TEST(MessageCatalog, Formats)
{
    for (const FormatCase &c : kFormats) {
        // Adds the row's name to any failure below, since the line numbers are the same for all
        // rows.
        SCOPED_TRACE(c.name);
        const FormattedMessage f = MessageCatalog::format(c.msg);
        // Converted to std::string so that the comparison is by UTF-8 bytes and a failure prints
        // readable text.
        EXPECT_EQ(s(f.caption), c.caption);
        EXPECT_EQ(s(f.text), c.text);
        EXPECT_EQ(f.buttons, c.buttons);
        EXPECT_EQ(f.defaultButton, c.defaultButton);
        EXPECT_EQ(f.endsProgram, c.endsProgram);
    }
}

// Collects the questions that offer three buttons and compares the ids as a set, so a question
// that wrongly gains or loses Cancel shows up either way.
TEST(MessageCatalog, OnlyTheRetryAndSaveQuestionsOfferCancel)
{
    std::set<int> withCancel;
    for (const CatalogEntry &e : MessageCatalog::entries()) {
        if (e.level != MessageLevel::Question)
            continue;
        // The placeholders get empty strings, because buttons and default depend on the entry and
        // not on the filled-in parts.
        const FormattedMessage f = MessageCatalog::format({static_cast<StdMsg>(e.id), {}, {}, {}, {}});
        if (f.buttons == ButtonSet::YesNoCancel) {
            withCancel.insert(e.id);
            EXPECT_EQ(f.defaultButton, 3) << e.id;
        } else {
            EXPECT_EQ(f.buttons, ButtonSet::YesNo) << e.id;
            EXPECT_EQ(f.defaultButton, 1) << e.id;
        }
    }
    EXPECT_EQ(withCancel, (std::set<int>{36, 37, 38}));
}

// Ties three things together for the whole catalog: the level, the flag and the closing sentence.
// A message that ends the program must say so, and one that does not must not carry the sentence.
TEST(MessageCatalog, OnlyFatalAndProgramLevelsEndTheProgram)
{
    for (const CatalogEntry &e : MessageCatalog::entries()) {
        const FormattedMessage f = MessageCatalog::format({static_cast<StdMsg>(e.id), {}, {}, {}, {}});
        const bool ends = e.level == MessageLevel::Fatal || e.level == MessageLevel::Program;
        EXPECT_EQ(f.endsProgram, ends) << e.id;
        EXPECT_EQ(f.text.endsWith(QStringLiteral("  Press OK to end this application")), ends) << e.id;
        // What remains here are the notices, which get a single OK. Questions are left out because
        // their buttons are checked in the test above.
        if (!ends && e.level != MessageLevel::Question) {
            EXPECT_EQ(f.buttons, ButtonSet::Ok) << e.id;
        }
    }
}

// Uses 32, the gap in the numbering, to show that format() still returns a complete message for an
// id with no entry, and that it ends the program with a single OK.
TEST(MessageCatalog, UnknownIdIsAProgrammingError)
{
    const FormattedMessage f = MessageCatalog::format({static_cast<StdMsg>(32), {}, {}, {}, {}});
    EXPECT_EQ(f.level, MessageLevel::Program);
    EXPECT_TRUE(f.endsProgram);
    EXPECT_EQ(f.buttons, ButtonSet::Ok);
    EXPECT_FALSE(f.caption.isEmpty());
}

} // namespace
