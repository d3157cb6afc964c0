#include "RefusalNote.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace dvk {
namespace {

QPointer<RefusalNote> &showing()
{
    static QPointer<RefusalNote> note;
    return note;
}

} // namespace

RefusalNote::RefusalNote(QWidget *field)
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_field(field)
{
    setObjectName(QStringLiteral("RefusalNote"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWordWrap(true);
    setMargin(4);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setPalette(QToolTip::palette());
    // Listening starts after the key that led to the refusal has been handled.
    QTimer::singleShot(0, this, [this] { qApp->installEventFilter(this); });
    // A field that goes takes its note with it.
    connect(field, &QObject::destroyed, this, &QWidget::close);
}

void RefusalNote::show(QWidget *field, const QString &why)
{
    dismiss();
    if (!field)
        return;
    auto *note = new RefusalNote(field);
    note->setText(why);
    showing() = note;
    note->place();
    note->QLabel::show();
}

RefusalNote *RefusalNote::current()
{
    return showing();
}

void RefusalNote::dismiss()
{
    if (RefusalNote *note = showing()) {
        showing() = nullptr;
        note->close();
    }
}

void RefusalNote::place()
{
    if (!m_field)
        return;
    setMaximumWidth(std::max(m_field->width(), 320));
    adjustSize();
    QPoint at = m_field->mapToGlobal(QPoint(0, m_field->height() + 2));
    if (const QScreen *screen = m_field->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        if (at.y() + height() > area.bottom())
            at.setY(m_field->mapToGlobal(QPoint(0, 0)).y() - height() - 2);
    }
    move(at);
}

bool RefusalNote::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        dismiss();
        break;
    case QEvent::Hide:
    case QEvent::Move:
        // The field's window closed or moved away from under the note.
        if (watched == m_field || (m_field && watched == m_field->window())) {
            if (event->type() == QEvent::Hide)
                dismiss();
            else
                place();
        }
        break;
    default:
        break;
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace dvk
