#include "ProcedureWindow.h"

#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace dvk {
namespace {

// The modal frame of a window opened by another: its close box and Escape
// ask the window, which may refuse.
class ModalHost : public QDialog {
public:
    ModalHost(ProcedureWindow *content, QWidget *parent) : QDialog(parent), m_content(content)
    {
        setWindowTitle(content->windowTitle());
        // A narrow form still shows its whole title ("Actualizando...Tabla de Períodos").
        content->setMinimumWidth(std::max(content->minimumWidth(), ProcedureWindow::titleWidth(this, windowTitle())));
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

int ProcedureWindow::titleWidth(const QWidget *frame, const QString &title)
{
    // Title bars draw in a bold type, with an icon and up to three buttons.
    QFont bold = frame->font();
    bold.setBold(true);
    const int button = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
    return QFontMetrics(bold).horizontalAdvance(title) + 4 * button + 24;
}

void ProcedureWindow::finish(Response response)
{
    m_session->setResponse(response);
    m_finishing = true;
    emit finished();
    close();
}

void ProcedureWindow::focusWhenShown(QWidget *widget)
{
    QTimer::singleShot(0, widget, [this, widget] {
        const auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        const QMdiSubWindow *current = frame && frame->mdiArea() ? frame->mdiArea()->currentSubWindow() : nullptr;
        if (!current || current == frame)
            widget->setFocus(Qt::OtherFocusReason);
    });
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

void ProcedureWindow::keyPressEvent(QKeyEvent *event)
{
    // A modal window's own frame closes it on Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !qobject_cast<QDialog *>(parentWidget())) {
        auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        frame ? frame->close() : close();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// To the right of the field, else to its left, below or above it: the first
// place where it fits the field's screen without covering the field.
void placeBeside(QWidget *dialog, const QWidget *field)
{
    constexpr int gap = 12;
    const QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    const QRect at(field->mapToGlobal(QPoint(0, 0)), field->size());
    const QRect area = field->screen() ? field->screen()->availableGeometry() : QRect(at.topLeft(), size);
    const auto onScreen = [&](QPoint p) {
        p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
        return p;
    };
    const QPoint candidates[] = {
        {at.right() + gap, at.top()},
        {at.left() - gap - size.width(), at.top()},
        {at.left(), at.bottom() + gap},
        {at.left(), at.top() - gap - size.height()},
    };
    QPoint pos = onScreen(candidates[0]);
    for (const QPoint &c : candidates) {
        const QPoint p = onScreen(c);
        if (!QRect(p, size).intersects(at)) {
            pos = p;
            break;
        }
    }
    dialog->resize(size);
    dialog->move(pos);
}

} // namespace

Response ProcedureWindow::runModal(ProcedureWindow *window, QWidget *opener, const QWidget *beside)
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
    if (beside)
        placeBeside(&host, beside);
    host.exec();
    // Accepting a dialog hides it without a close event.
    placement->save();
    return session.response();
}

} // namespace dvk
