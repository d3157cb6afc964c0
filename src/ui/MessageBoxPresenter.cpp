#include "MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace dvk {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::Warning;
}

} // namespace

int MessageBoxPresenter::present(const MessageBoxRequest &request, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                   : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);   // a '<' in a name must not turn the text into HTML
    box.setText(request.text);
    box.setIcon(qtIcon(request.icon));

    QList<QAbstractButton *> buttons;
    if (!request.buttons.isEmpty()) {
        // One role for all keeps them in the order given on every platform.
        for (const QString &caption : request.buttons)
            buttons << box.addButton(caption, QMessageBox::ActionRole);
        if (buttons.size() == 1)
            box.setEscapeButton(buttons.first());
    } else {
        // Qt's standard buttons carry the window system's language.
        buttons << box.addButton(request.standardButtons == ButtonSet::Ok ? QMessageBox::Ok : QMessageBox::Yes);
        if (request.standardButtons != ButtonSet::Ok)
            buttons << box.addButton(QMessageBox::No);
        if (request.standardButtons == ButtonSet::YesNoCancel)
            buttons << box.addButton(QMessageBox::Cancel);
    }
    const int defaultIndex = std::clamp(request.defaultButton, 1, int(buttons.size())) - 1;
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(defaultIndex)));

    box.exec();
    // The window under the message is active again now, not when the window
    // system gets round to it: reactivated later, a workspace window would put
    // the focus back where it was and undo where the caller puts it next.
    if (QWidget *under = parent ? parent->window() : nullptr; under && under->isVisible())
        QApplication::setActiveWindow(under);
    const int pressed = int(buttons.indexOf(box.clickedButton()));
    return pressed < 0 ? defaultIndex + 1 : pressed + 1;
}

} // namespace dvk
