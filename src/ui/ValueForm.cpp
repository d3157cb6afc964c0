/*
 * Builds a dialog whose entries and radio groups read and write the program state. prepare()
 * drives it: it opens the tables, lets begin() set the starting values, has build() create the
 * widgets through the helpers here, arranges them and fills them with display(). Each helper also
 * appends its widget to one chain, which gives both the tab order and the first focus. Entries go
 * through the FormFields object, radio groups through their own list of display functions. An
 * action button commits the entries first and pauses their handling while its action runs.
 */
#include "ValueForm.h"

#include "ProgramState.h"
#include "TableOpening.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dvk {

ValueForm::ValueForm(std::shared_ptr<Session> session, const QString &procedure, const QString &title, QWidget *parent)
    : ProcedureWindow(std::move(session), procedure, parent), m_fields(new FormFields(this))
{
    setWindowTitle(title);
}

ProgramState &ValueForm::state()
{
    return session().state();
}

bool ValueForm::prepare()
{
    // One table at a time, before a widget exists, so a table that does not open ends here with
    // nothing to undo in the form.
    for (TableId id : tables())
        if (!openTables(session(), {id}))
            return false;
    // The answer stands at Cancelled from the start, so a dialog that sets no other leaves that
    // one.
    session().setResponse(Response::Cancelled);
    if (!begin())
        return false;
    // The layouts must exist before build(): heading() and the button helpers add to them
    // directly.
    m_layout = new QVBoxLayout(this);
    m_buttons = new QHBoxLayout;
    m_footer = new QVBoxLayout;
    build();
    // The grid of a group is already the layout of its box, so adding the box is enough. A grid
    // made by grid() has no parent until it is added here.
    if (m_group)
        m_layout->addWidget(m_group);
    else if (m_grid)
        m_layout->addLayout(m_grid);
    m_buttons->addStretch();
    m_layout->addLayout(m_buttons);
    m_layout->addLayout(m_footer);
    // Links each widget to the one before it; with none or one in the chain the loop does not run.
    for (size_t i = 1; i < m_chain.size(); ++i)
        setTabOrder(m_chain[i - 1], m_chain[i]);
    display();
    return true;
}

void ValueForm::display()
{
    m_fields->display();
    for (const auto &show : m_displays)
        show();
}

void ValueForm::addToChain(QWidget *widget)
{
    m_chain.push_back(widget);
}

// Goes straight into the main layout, while prepare() adds the fields after build(). A heading
// therefore stands above them wherever build() calls this.
QLabel *ValueForm::heading(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("heading"));
    QFont font = label->font();
    font.setPointSize(14);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(label);
    return label;
}

// Call it once at most, before the first field: prepare() places a single group or grid, the last
// one set.
void ValueForm::beginGroup(const QString &title)
{
    m_group = new QGroupBox(title, this);
    m_grid = new QGridLayout(m_group);
    // Room on the left for the focus marker.
    m_grid->setContentsMargins(18, 8, 12, 8);
}

QGridLayout *ValueForm::grid()
{
    if (!m_grid) {
        m_grid = new QGridLayout;
        m_grid->setContentsMargins(18, 8, 12, 8);
    }
    return m_grid;
}

FieldEdit *ValueForm::entry(const QString &prompt, FieldFormat format, FieldType type, int chars, Read read, Write write)
{
    QGridLayout *g = grid();
    QWidget *owner = m_group ? static_cast<QWidget *>(m_group) : this;
    auto *edit = new FieldEdit(format, type, owner);
    edit->fitWidth(chars);
    auto *label = new QLabel(prompt, owner);
    label->setBuddy(edit);
    // An empty QGridLayout already counts one row, so the first field lands in row 1 and the next
    // in row 2.
    const int row = g->rowCount();
    g->addWidget(label, row, 0);
    g->addWidget(edit, row, 1, Qt::AlignLeft);
    m_fields->bind(edit, std::move(read), std::move(write));
    addToChain(edit);
    return edit;
}

FieldEdit *ValueForm::dateEntry(const QString &prompt, Date (ProgramState::*get)() const, void (ProgramState::*set)(Date))
{
    return entry(
        prompt, FieldFormat::date(), FieldType::Date, 10,
        [this, get] { return std::optional<FieldValue>((state().*get)()); },
        [this, set](const FieldValue &v) {
            (state().*set)(std::get<Date>(v));
            return QString();
        });
}

std::vector<QRadioButton *> ValueForm::radioGroup(const QString &title, const std::vector<QString> &texts,
                                                  std::function<size_t()> checkedIndex, std::function<void(size_t)> choose)
{
    QWidget *owner = m_group ? static_cast<QWidget *>(m_group) : this;
    auto *box = new QGroupBox(title, owner);
    auto *boxLayout = new QVBoxLayout(box);
    std::vector<QRadioButton *> buttons;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto *b = new QRadioButton(texts[i], box);
        boxLayout->addWidget(b);
        // A change of choice emits toggled twice, off for the old button and on for the new one;
        // only the second writes.
        connect(b, &QRadioButton::toggled, this, [choose, i](bool on) {
            if (on)
                choose(i);
        });
        buttons.push_back(b);
        addToChain(b);
    }
    QGridLayout *g = grid();
    g->addWidget(box, g->rowCount(), 0, 1, 2);
    // Checking a button that was not checked emits toggled, so choose() runs from here too. With
    // the template overload, a state value that no button stands for gives index 0, and showing it
    // writes the first choice into the state.
    m_displays.push_back([buttons, checkedIndex] {
        const size_t i = checkedIndex();
        // skip
        if (i < buttons.size())
            buttons[i]->setChecked(true);
    });
    return buttons;
}

QPushButton *ValueForm::actionButton(const QString &text, QStyle::StandardPixmap icon, std::function<void()> action)
{
    auto *b = new QPushButton(style()->standardIcon(icon), text, this);
    b->setAutoDefault(false);
    m_buttons->addWidget(b);
    addToChain(b);
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (m_acting)
            return;
        // The order matters: the entry with the focus is left first, then pending work runs, then
        // all are committed. One refused entry stops the action.
        m_fields->leaveFocused();
        m_fields->runPending();
        if (!m_fields->commitAll())
            return;
        // The progress window an action opens takes the focus: that is not leaving an entry.
        QPointer<ValueForm> self(this);
        // Blocks a second click while the action is still running, which can happen when it
        // processes events.
        m_acting = true;
        m_fields->setPaused(true);
        action();
        // The action may have ended with the form deleted; its members are touched only if it
        // still exists.
        if (self) {
            m_fields->setPaused(false);
            m_acting = false;
        }
    });
    return b;
}

QPushButton *ValueForm::closeButton()
{
    auto *b = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"), this);
    b->setAutoDefault(false);
    m_buttons->addWidget(b);
    addToChain(b);
    // Unlike an action button, it does not first require every entry to be accepted.
    connect(b, &QPushButton::clicked, this, [this] { finish(Response::Cancelled); });
    return b;
}

void ValueForm::onAccepted(FieldEdit *edit, std::function<void()> reaction)
{
    m_fields->onLeave(
        edit,
        [reaction = std::move(reaction)] {
            reaction();
            return true;
        },
        FormFields::When::Always);
}

// Buttons are in the chain too, so with every entry disabled the focus goes to the first enabled
// button. Returns null when nothing is enabled.
QWidget *ValueForm::firstField() const
{
    for (QWidget *w : m_chain)
        if (w->isEnabled())
            return w;
    return nullptr;
}

void ValueForm::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // A window can be shown more than once, for example after being hidden; only the first time
    // moves the focus.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (QWidget *first = firstField())
            focusWhenShown(first);
    }
}

void ValueForm::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first; the fields are paused only if closing() then holds,
    // so a close that did not go through leaves them working.
    ProcedureWindow::closeEvent(event);
    // Closed with something half typed (Esc, the close box): nothing is refused or written.
    if (closing())
        m_fields->setPaused(true);
}

} // namespace dvk
