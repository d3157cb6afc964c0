#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QPrinter;

namespace dvk {

class AppContext;
class FrameBackground;
class ProcedureRegistry;

// The application frame: menu, toolbar with the registry's code and name,
// the day's picture, and the workspace where every window is started, each
// with a session of its own.
class Main : public QMainWindow {
    Q_OBJECT
public:
    // The frame's workspace becomes the context's.
    Main(AppContext &context, const ProcedureRegistry &procedures, QWidget *parent = nullptr);
    ~Main() override;

    static QString title(const QString &versionText);

    // Starts a new instance of the procedure's window; nullptr when it is not built.
    QMdiSubWindow *start(const QString &procedure);
    // The toolbar shows the registry as the program state holds it now.
    void refreshRegistry();
    void showDayPicture();

    FrameBackground *workspace() const { return m_workspace; }
    QPrinter &printer();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *procedureAction(const QString &text, const QString &procedure);
    void createMenus();
    void createToolBar();
    void editFocused(const char *slot);
    void fillWindowMenu();

    AppContext &m_context;
    const ProcedureRegistry &m_procedures;
    FrameBackground *m_workspace;
    QMenu *m_windowMenu = nullptr;
    QLabel *m_registryCode = nullptr;
    QLabel *m_registryName = nullptr;
};

} // namespace dvk
