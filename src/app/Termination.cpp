#include "Termination.h"

#include "MessagePresenter.h"
#include "MessageService.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace dvk {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Answers as a clerk who wants nothing kept would: "No" to a question
// (a form's "Guardar Registro" then drops its changes as "Cancelar" does),
// the last of a window's own buttons, OK to a notice.
class NobodyAtTheDesk : public MessagePresenter {
public:
    int present(const MessageBoxRequest &request, QWidget *) override
    {
        if (!request.buttons.isEmpty())
            return int(request.buttons.size());
        return request.standardButtons == ButtonSet::Ok ? 1 : 2;
    }
};

// Closes the innermost modal window, then comes back once its loop has
// returned; with none left, the frame.
void closeStepByStep(QPointer<QMainWindow> frame, int attemptsLeft)
{
    if (!frame || attemptsLeft == 0) {
        QApplication::exit(0);
        return;
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
    } else if (frame->close()) {
        return;
    }
    QTimer::singleShot(50, frame, [frame, attemptsLeft] { closeStepByStep(frame, attemptsLeft - 1); });
}

void endNow(QMainWindow *frame)
{
    static NobodyAtTheDesk nobody;
    static bool ending = false;
    if (ending)
        return;
    ending = true;
    messages().setPresenter(&nobody);
    closeStepByStep(frame, 200);
}

} // namespace

void endLikeSalirOnTermination(QMainWindow &frame)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &frame);
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        endNow(&frame);
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &frame, [&frame](QSessionManager &) { endNow(&frame); });
}

} // namespace dvk
