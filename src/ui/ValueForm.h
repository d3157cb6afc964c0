#pragma once

#include "FieldEdit.h"
#include "FormFields.h"
#include "ProcedureWindow.h"
#include "Tables.h"

#include <QStyle>
#include <functional>
#include <utility>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace dvk {

class ProgramState;

// A window over program-wide values rather than a table record: the report,
// export and backup dialogs. Entries, date fields and radio groups are bound
// to getters and setters of the program state and behave as in a record
// form: each is written when left, refused with its reason and the focus
// back, shown in its display form. Action buttons write every entry first.
// A dialog states its fields and actions in build().
class ValueForm : public ProcedureWindow {
    Q_OBJECT
public:
    ValueForm(std::shared_ptr<Session> session, const QString &procedure, const QString &title, QWidget *parent = nullptr);

    bool prepare() override;
    bool resizable() const override { return false; }

    // Shows every field from the program state.
    void display();

protected:
    using Read = FormFields::Read;
    using Write = FormFields::Write;

    // The tables the dialog reads; opened before it shows.
    virtual std::vector<TableId> tables() const { return {}; }
    // Sets the values the dialog starts from; false: it does not open.
    virtual bool begin() { return true; }
    // States the fields and actions, in the order the focus goes through them.
    virtual void build() = 0;

    ProgramState &state();

    // A large heading over the fields: "DEPOSITOS REALIZADOS".
    QLabel *heading(const QString &text);
    // The fields after this go into a framed group with a title.
    void beginGroup(const QString &title);
    FieldEdit *entry(const QString &prompt, FieldFormat format, FieldType type, int chars, Read read, Write write);
    FieldEdit *dateEntry(const QString &prompt, Date (ProgramState::*get)() const, void (ProgramState::*set)(Date));
    // One choice a button; the checked one is the value.
    // A value no button stands for checks the first.
    template <class T, class Arg>
    std::vector<QRadioButton *> radioGroup(const QString &title, const std::vector<std::pair<QString, T>> &choices,
                                           T (ProgramState::*get)() const, void (ProgramState::*set)(Arg))
    {
        std::vector<QString> texts;
        for (const auto &c : choices)
            texts.push_back(c.first);
        return radioGroup(
            title, texts,
            [this, choices, get] {
                const T current = (state().*get)();
                for (size_t i = 0; i < choices.size(); ++i)
                    if (choices[i].second == current)
                        return i;
                return size_t(0);
            },
            [this, choices, set](size_t i) { (state().*set)(choices[i].second); });
    }
    std::vector<QRadioButton *> radioGroup(const QString &title, const std::vector<QString> &texts,
                                           std::function<size_t()> checkedIndex, std::function<void(size_t)> choose);
    // A button in the row under the fields. An action writes every entry
    // first and runs only when none is refused.
    QPushButton *actionButton(const QString &text, QStyle::StandardPixmap icon, std::function<void()> action);
    // "Cerrar": closes without acting.
    QPushButton *closeButton();
    // Rows under the buttons (what the last action did).
    QBoxLayout *footer() { return m_footer; }

    void onEnter(QWidget *widget, std::function<void()> reaction) { m_fields->onEnter(widget, std::move(reaction)); }
    // Each time the entry is left with its value taken, changed or not.
    void onAccepted(FieldEdit *edit, std::function<void()> reaction);
    FormFields &fields() { return *m_fields; }
    QWidget *firstField() const;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addToChain(QWidget *widget);
    QGridLayout *grid();

    FormFields *m_fields;
    QBoxLayout *m_layout = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QBoxLayout *m_footer = nullptr;
    QGroupBox *m_group = nullptr;
    QGridLayout *m_grid = nullptr;
    std::vector<std::function<void()>> m_displays;   // the radio groups
    std::vector<QWidget *> m_chain;
    bool m_acting = false;
    bool m_shownOnce = false;
};

} // namespace dvk
