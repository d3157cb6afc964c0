#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

namespace dvk {

class PageStore;

// One page of a report on screen, at a zoom. Paints only the page it shows,
// once per page and zoom: a report of thousands of pages costs one page.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(std::shared_ptr<const PageStore> pages, QWidget *parent = nullptr);

    void setPage(int index);
    int page() const { return m_page; }
    // Screen pixels to the inch of paper.
    void setPixelsPerInch(double pixels);
    double pixelsPerInch() const { return m_pixelsPerInch; }
    // The size of the paper of the page shown, in inches.
    QSizeF paperSize() const;
    // How many times a page has been laid onto the screen image, for tests.
    int pagesPainted() const { return m_pagesPainted; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    std::shared_ptr<const PageStore> m_pages;
    int m_page = 0;
    double m_pixelsPerInch = 96;
    QSizeF m_paper{8.5, 11};
    QImage m_image;
    bool m_stale = true;
    int m_pagesPainted = 0;
};

} // namespace dvk
