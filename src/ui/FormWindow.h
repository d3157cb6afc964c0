#pragma once

#include "FieldEdit.h"
#include "FormFields.h"
#include "ProcedureWindow.h"
#include "Tables.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QToolButton;

namespace dvk {

// A form over one record of a table: entry fields bound to the session's
// record buffer, reactions when the focus enters or leaves a field, "Grabar"
// and "Cancelar", the requests insert, change, delete and view, the standard
// save question and the field history (Ctrl+H).
class FormWindow : public ProcedureWindow {
    Q_OBJECT
public:
    FormWindow(std::shared_ptr<Session> session, const QString &procedure, TableId table, QWidget *parent = nullptr);

    bool prepare() override;
    bool mayClose() override;

    Request request() const { return m_request; }
    Table &table() { return session().table(m_tableId); }

    // "Grabar": the pending reactions, the form's checks, the store; closes when stored.
    void save();
    enum class SaveOutcome { Stored, Viewed, Stopped };
    SaveOutcome saveNow();
    // "Cancelar": the save question when something changed.
    void cancel();

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    FieldEdit *field(const QString &fieldName) const;

    // Shows every bound field from the record buffer.
    void display();

protected:
    // An entry bound to a field of the form's table.
    FieldEdit *bindField(const QString &fieldName, FieldFormat format);
    // An entry for a working value of the form, not stored.
    FieldEdit *workingField(FieldFormat format, FieldType type = FieldType::Text);
    void onEnter(QWidget *widget, std::function<void()> reaction);
    // A button that opens a lookup beside an entry. `pick` answers whether a
    // value was chosen; then the focus goes on to the control after the
    // button, so that the next Enter goes on instead of opening the lookup again.
    QToolButton *lookupButton(std::function<bool()> pick);
    // The reaction returns false to stop: it has put the focus where it belongs.
    void onLeave(FieldEdit *field, std::function<bool()> reaction);
    // The two buttons, created once; place them in the layout.
    void createButtons();
    // The two buttons in the row that closes every form, right-aligned.
    QLayout *buttonRow();

    // The form's own checks before storing; false stops the save.
    virtual bool checkBeforeSave() { return true; }
    // Writes the buffer for the request, once; the store below retries it.
    virtual Result write();
    // Stores the buffer for the request through write(): the standard
    // messages on failure, and the retry question where retrying may help.
    virtual bool store();
    // Readies the buffer for the request (insert, change or view); an insert
    // starts from a cleared record by default. False: the form does not open.
    virtual bool begin(Request request);
    // The form closes without having stored (Cancelar, No, the close box).
    virtual void abandoned() {}
    // Where the focus goes first and after a save question's Cancel.
    virtual QWidget *firstField() const;
    // The copy for Ctrl+H is taken when "Grabar" is pressed, or just before the store.
    void setHistoryTakenOnPress(bool onPress) { m_historyOnPress = onPress; }
    void takeHistory();

    // Writes every bound entry into the buffer; false when one is refused,
    // with the focus on it.
    bool commitEdits();
    // Writes one entry into the buffer; false when its text is refused.
    bool commitEdit(FieldEdit *field);
    // Runs the reactions waiting for the event loop, now.
    void runPendingReactions();
    bool changedSinceOpening();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct RecordField {
        QPointer<FieldEdit> edit;
        int fieldIndex;
    };
    int fieldIndexOf(const QWidget *edit) const;
    void restoreFromHistory(FieldEdit *field);
    bool deleteRecord();
    // No text of the record holds what no stored text may; else the first is refused at its entry.
    bool storedTextsOk();
    bool decideClose();

    TableId m_tableId;
    Request m_request = Request::None;
    FormFields *m_fields;
    std::vector<RecordField> m_recordFields;
    std::optional<Record> m_opened;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_historyOnPress = true;
    bool m_shownOnce = false;
    bool m_abandoned = false;   // "No" to retrying a failed store
    bool m_closing = false;     // inside the closing's own save question
};

} // namespace dvk
