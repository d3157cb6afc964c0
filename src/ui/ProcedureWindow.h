#pragma once

#include "Session.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace dvk {

// Every window of the system: a named procedure working on a session. Started
// from the frame it owns a new session and lives in the workspace; opened by
// another window it shares that window's session and runs modally (runModal).
class ProcedureWindow : public QWidget {
    Q_OBJECT
public:
    ProcedureWindow(std::shared_ptr<Session> session, const QString &procedure, QWidget *parent = nullptr);

    const QString &procedure() const { return m_procedure; }
    Session &session() { return *m_session; }
    const std::shared_ptr<Session> &sharedSession() const { return m_session; }

    // Whether the window may be shown at all: a delete request, for one, is
    // carried out without a window. Called once, before showing.
    virtual bool prepare() { return true; }
    // The window may refuse to close (a save question answered Cancel).
    virtual bool mayClose() { return true; }
    virtual bool resizable() const { return true; }

    // Leaves the response and closes, without asking.
    void finish(Response response);
    // Closing, or closed: the focus leaving its entries now is not the clerk leaving them.
    bool closing() const { return m_finishing; }

    // The width a frame needs for the whole title beside its title-bar buttons.
    static int titleWidth(const QWidget *frame, const QString &title);

    // Runs a window opened by another one, on the opener's session, and
    // returns the response it left there. A picker opens `beside` the field
    // it fills (or its lookup button), wherever it was last.
    static Response runModal(ProcedureWindow *window, QWidget *opener, const QWidget *beside = nullptr);

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc closes the window as its close box does.
    void keyPressEvent(QKeyEvent *event) override;
    // The large centred label over the motorcycle twins: "MOTOS".
    QLabel *banner(const QString &text);
    // Gives `widget` the focus once the window is shown, unless by then
    // another window of the workspace is the current one: Qt shows a
    // maximized window behind another again, and it must not pull the focus
    // back (two would take it from each other without end).
    void focusWhenShown(QWidget *widget);
    // What closing through the close box or Escape answers.
    virtual Response closedResponse() const { return Response::Cancelled; }

private:
    std::shared_ptr<Session> m_session;
    QString m_procedure;
    bool m_finishing = false;
};

} // namespace dvk
