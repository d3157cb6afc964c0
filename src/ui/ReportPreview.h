#pragma once

#include "ProcedureWindow.h"

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace dvk {

class PageStore;
class PageView;

// The preview of a finished report: a window of the workspace, several open
// at once, one page shown at a time. From it the clerk prints ("Imprimir":
// the print dialog, then the printer) or saves a PDF ("Guardar PDF").
// PgUp/PgDn, Home/End turn the pages, Ctrl+P prints, Esc closes.
class ReportPreview : public ProcedureWindow {
    Q_OBJECT
public:
    enum class Zoom { FitWidth, WholePage, Percent };

    // `printer`: the program's, as "Configurar Impresora" left it.
    ReportPreview(std::shared_ptr<Session> session, const QString &procedure, const QString &title,
                  std::shared_ptr<const PageStore> pages, QPrinter &printer, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // While the report is still being read, the pages so far show and printing
    // and saving wait for the rest; each call takes in the pages added meanwhile.
    void setComplete(bool complete);
    bool isComplete() const { return m_complete; }

    int pageCount() const;
    int currentPage() const;          // 0-based
    void showPage(int index);
    void setZoom(Zoom zoom, int percent = 100);

    // The print dialog, then the pages chosen there.
    void print();
    // Pages first..last (0-based) on the printer as it is set, behind the progress
    // window; false when it could not start or the clerk stopped it.
    bool printPages(int first, int last);
    // The name "Guardar PDF" proposes, from the report's content: its folder
    // is the working folder's Reportes/, made when missing.
    void setFileName(const QString &name) { m_fileName = name; }
    QString proposedPdfFile() const;
    // Asks for the file, then writes it.
    void savePdf();
    // Writes the PDF and tells the clerk where it is, or why it was not written.
    bool savePdfTo(const QString &file);

    PageView *pageView() const { return m_view; }
    QSpinBox *pageBox() const { return m_pageBox; }
    QComboBox *zoomBox() const { return m_zoomBox; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void applyZoom();
    void refreshNavigation();

    std::shared_ptr<const PageStore> m_pages;
    QString m_title;
    QString m_fileName;
    PageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_ofPages = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_close = nullptr;
    QPrinter &m_printer;
    Zoom m_zoom = Zoom::FitWidth;
    int m_percent = 100;
    bool m_complete = true;
};

} // namespace dvk
