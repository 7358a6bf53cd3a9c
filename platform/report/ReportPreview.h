#pragma once

#include "PreparedPages.h"

#include <QDialog>
#include <functional>

class QAbstractScrollArea;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QAction;

namespace report {

class Report;
class PagesView;

// Chooses a file to open or save (caption, filter); empty when the user cancels. Tests replace it.
using FileChooser = std::function<QString(QWidget* owner, const QString& caption, const QString& filter, bool save)>;
void setFileChooser(FileChooser chooser);
QString chooseFile(QWidget* owner, const QString& caption, const QString& filter, bool save);

// The print preview of a report's prepared pages: zoom, find, page set-up, print, save and load of
// prepared pages, save to a workbook, close.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(Report& report, QWidget* owner = nullptr);
    // A preview of pages loaded from a file (no report behind them: no page set-up).
    explicit ReportPreview(const PreparedPages& pages, QWidget* owner = nullptr);
    ~ReportPreview() override;

    const PreparedPages& pages() const { return pages_; }
    QString documentName() const { return documentName_; }
    int currentPage() const;
    // The pages the window shows, first and last (-1, -1 without pages).
    std::pair<int, int> pagesInSight() const;
    // The desk the pages lie on, with its scroll bars.
    QAbstractScrollArea* pagesView() const;
    double zoom() const;
    void setZoom(double zoom); // 1.0 = actual size; 0 = page width; -1 = whole page

    QAction* acPrint;
    QAction* acPageSetup;
    QAction* acSave;
    QAction* acLoad;
    QAction* acExcel;
    QAction* acFirst;
    QAction* acPrior;
    QAction* acNext;
    QAction* acLast;
    QAction* acClose;
    QComboBox* zoomBox;
    QLineEdit* findEdit;
    QAction* acFind;

    // Finds the next text containing what (after the last hit); false when there is none.
    bool find(const QString& what);
    void goToPage(int page);
    void savePages(const QString& path);
    // The printed rows into a workbook (the list windows' writer): the page header's texts as
    // column titles, one sheet row per printed row, the summary as the sums row. Throws.
    void saveWorkbook(const QString& path);
    void loadPages(const QString& path);
    void pageSetup();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void setPages(const PreparedPages& pages);
    void updateStatus();

    Report* report_ = nullptr;
    PreparedPages pages_;
    QString documentName_; // the print job's name
    QToolBar* bar_ = nullptr;
    PagesView* view_ = nullptr;
    QLabel* status_ = nullptr;
    int hitPage_ = 0;
    int hitItem_ = -1;
    double zoom_ = 0; // as chosen: a fitting zoom follows the window's size
};

} // namespace report
