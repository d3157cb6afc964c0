#include "ProcedureWindow.h"

#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace dvk {
namespace {

// The modal frame of a window opened by another: its close box and Escape
// ask the window, which may refuse.
class ModalHost : public QDialog {
public:
    ModalHost(ProcedureWindow *content, QWidget *parent) : QDialog(parent), m_content(content)
    {
        setWindowTitle(content->windowTitle());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        if (!content->resizable())
            layout->setSizeConstraint(QLayout::SetFixedSize);
        connect(content, &ProcedureWindow::finished, this, &QDialog::accept);
    }

    void reject() override
    {
        // Escape and the close box go through the window's own closing.
        if (m_content && !m_content->close())
            return;
        QDialog::reject();
    }

private:
    QPointer<ProcedureWindow> m_content;
};

} // namespace

ProcedureWindow::ProcedureWindow(std::shared_ptr<Session> session, const QString &procedure, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_procedure(procedure)
{
    setObjectName(procedure);
}

QLabel *ProcedureWindow::banner(const QString &text)
{
    auto *label = new QLabel(text, this);
    QFont big = label->font();
    big.setPointSize(20);
    big.setBold(true);
    label->setFont(big);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void ProcedureWindow::finish(Response response)
{
    m_session->setResponse(response);
    m_finishing = true;
    emit finished();
    close();
}

void ProcedureWindow::closeEvent(QCloseEvent *event)
{
    if (!m_finishing) {
        // mayClose() may store after all and answer completed itself.
        m_session->setResponse(closedResponse());
        if (!mayClose()) {
            event->ignore();
            return;
        }
        m_finishing = true;
        emit finished();
    }
    QWidget::closeEvent(event);
}

Response ProcedureWindow::runModal(ProcedureWindow *window, QWidget *opener)
{
    Session &session = window->session();
    session.setResponse(Response::Cancelled);
    if (!window->prepare()) {
        const Response r = session.response();
        delete window;
        return r;
    }
    ModalHost host(window, opener ? opener->window() : nullptr);
    WindowPlacement *placement = WindowPlacement::attach(&host, window->procedure(), WindowPlacement::store(), window->resizable());
    host.exec();
    // Accepting a dialog hides it without a close event.
    placement->save();
    return session.response();
}

} // namespace dvk
