#pragma once

#include <QWidget>

class QApplication;
class QTextBrowser;

namespace dvk {

// The quick guide in the program's own viewer: one window for the whole run,
// opened with F1 from any window, modal forms included, at the page that fits
// the window the clerk is in.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // F1 opens the guide from every window of the application.
    static void install(QApplication &app);

    // Shows the guide at `page` ("recibos.html#cuit"; the contents when
    // empty), reusing the one viewer. When the guide is missing the clerk is
    // told where it was looked for, and nullptr is returned.
    static HelpViewer *open(const QString &page = QString());
    // The viewer once opened, else nullptr.
    static HelpViewer *current();

    // The guide's first page, beside the program's other files.
    static QString contentsFile();
    // The page that fits the window `widget` belongs to: the help page a
    // window named for itself (setPage), else the one of its procedure.
    static QString pageFor(const QWidget *widget);
    // Names the page F1 opens from `window` and everything in it.
    static void setPage(QWidget *window, const QString &page);

    QTextBrowser *browser() const { return m_browser; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    HelpViewer();
    void show(const QString &page);

    QTextBrowser *m_browser;
};

} // namespace dvk
