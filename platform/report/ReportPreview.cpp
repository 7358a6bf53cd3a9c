/*
 * Implements the print-preview dialog and the desk its pages lie on. PagesView stacks the prepared
 * pages vertically at a scale in pixels per millimetre, records each page's top in desk pixels and
 * paints only the pages in sight. ReportPreview owns a copy of the pages, gives the view a pointer
 * to that copy, and drives zoom, paging, find and the status line through the view's offsets. Page
 * set-up edits the Report's template and prepares it again, while loading a .rpp file detaches the
 * dialog from its report. Workbook export goes through PagesTable, which adapts the pages' table
 * to the xlsx writer.
 */
#include "ReportPreview.h"
#include "ToolAction.h"

#include "PageSetupDialog.h"
#include "PrintPages.h"
#include "ReportEngine.h"

#include "Messages.h"
#include "FileDialog.h"
#include "SaveFile.h"
#include "Workbook.h"
#include "ModalDialog.h"

#include <QComboBox>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace report {

namespace {

// Empty until setFileChooser is called; while empty, chooseFile falls back to ui::FileDialog.
FileChooser chooser;

// Desk pixels between pages, above the first page, below the last and on each side of the widest.
constexpr int kGap = 14;

const QString kPagesFilter = QStringLiteral("已准备的报表 (*.rpp)");

} // namespace

void setFileChooser(FileChooser c)
{
    chooser = std::move(c);
}

QString chooseFile(QWidget* owner, const QString& caption, const QString& filter, bool save)
{
    if (chooser)
        return chooser(owner, caption, filter, save);
    return save ? ui::FileDialog::saveFileName(owner, caption, filter)
                : ui::FileDialog::openFileName(owner, caption, filter);
}

// Paints the prepared pages one under the other on a grey desk. Only the pages in sight are
// painted and the scroll bars count in the desk's own units: one widget as tall as thousands of
// pages would pass Qt's limit of 16,777,215 pixels, and the pages below it could not be reached.
class PagesView : public QAbstractScrollArea {
public:
    explicit PagesView(QWidget* parent) : QAbstractScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // paintEvent fills the whole exposed rectangle itself, so the viewport's own background
        // fill would only be painted over.
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setSingleStep(40);
    }

    void setPages(const PreparedPages* pages)
    {
        pages_ = pages;
        relayout();
    }
    void setScale(double pxPerMm)
    {
        scale_ = pxPerMm;
        relayout();
    }
    double scale() const { return scale_; }
    void setHit(int page, QRectF rect)
    {
        hitPage_ = page;
        hitRect_ = rect;
        viewport()->update();
    }
    // Desk pixels from the top of the first page's gap.
    qint64 pageTop(int page) const { return tops_.value(page); }
    // Converts the scroll bar's value into desk pixels. For example, value 1000 with unit_ 3 is
    // desk pixel 3000.
    qint64 offset() const { return qint64(verticalScrollBar()->value()) * unit_; }
    // y is clamped to the desk before it is divided into scroll units; the scroll bar then clamps
    // the result to its own range.
    void scrollTo(qint64 y) { verticalScrollBar()->setValue(int(std::clamp<qint64>(y, 0, height_) / unit_)); }
    // Finds the last page whose top lies at or above y + kGap, so a page counts from one gap above
    // its top. With tops 14 and 1014, y = 1000 gives page 1 and y = 999 gives page 0. An empty
    // desk gives 0.
    int pageAt(qint64 y) const
    {
        const auto after = std::upper_bound(tops_.begin(), tops_.end(), y + kGap);
        return std::max(0, int(after - tops_.begin()) - 1);
    }
    QSize pageSize(int i) const
    {
        const QSizeF mm = pages_->pages[i].size;
        // Millimetres times pixels per millimetre, truncated. A 210 mm width at scale 3 is 630
        // pixels.
        return QSize(int(mm.width() * scale_), int(mm.height() * scale_));
    }
    // The page's left edge on the desk, centred in the wider of the desk and the window.
    int pageLeft(int i) const { return (std::max(width_, viewport()->width()) - pageSize(i).width()) / 2; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        if (!pages_ || tops_.isEmpty())
            return;
        const qint64 top = offset();
        const int left = horizontalScrollBar()->value();
        // Starts at the page reaching just above the window's top and stops at the first page
        // whose top lies below the window's bottom.
        for (int i = pageAt(top - kGap); i < pages_->count() && tops_[i] < top + viewport()->height(); ++i) {
            const QRect r(QPoint(pageLeft(i) - left, int(tops_[i] - top)), pageSize(i));
            // The 4-pixel margin keeps the drop shadow, drawn 3 pixels down and right, repainted
            // when only the shadow is exposed.
            if (!r.adjusted(-4, -4, 4, 4).intersects(event->rect()))
                continue;
            painter.fillRect(r.translated(3, 3), QColor(0x40, 0x40, 0x40));
            painter.fillRect(r, Qt::white);
            painter.save();
            painter.translate(r.topLeft());
            // The painter's origin is now the page's top-left corner, and paint() receives the
            // scale to map millimetres to pixels.
            PreparedPages::paint(painter, pages_->pages[i], scale_);
            if (i == hitPage_ && hitRect_.isValid()) {
                painter.setPen(QPen(QColor(0xE0, 0x30, 0x30), 2));
                painter.setBrush(QColor(0xFF, 0xE0, 0x40, 90));
                // The hit rectangle is stored in millimetres and is scaled here like the page's
                // own contents.
                painter.drawRect(QRectF(hitRect_.x() * scale_, hitRect_.y() * scale_, hitRect_.width() * scale_,
                                        hitRect_.height() * scale_));
            }
            painter.restore();
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        updateBars();
    }
    // The deltas are ignored: painting reads both scroll values directly, so the whole viewport is
    // repainted.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    // Lays the pages out one under another. Two 297 mm pages at scale 3 are 891 pixels each,
    // giving tops 14 and 919 and a desk height of 14 + 891 + 14 + 891 + 14 = 1824.
    void relayout()
    {
        tops_.clear();
        qint64 y = kGap;
        int w = 0;
        if (pages_)
            for (const Page& p : pages_->pages) {
                tops_ << y;
                y += int(p.size.height() * scale_) + kGap;
                w = std::max(w, int(p.size.width() * scale_));
            }
        height_ = y;
        width_ = w + 2 * kGap;
        updateBars();
        viewport()->update();
    }
    void updateBars()
    {
        // A scroll bar counts in int: a desk taller than that is scrolled in steps of several pixels.
        const qint64 room = std::numeric_limits<int>::max() / 2;
        // room is half of INT_MAX, 1073741823. A 3,000,000,000-pixel desk gives 3,000,000,000 /
        // 1073741823 + 1 = 3 pixels per scroll step, so the range fits in an int.
        unit_ = height_ > room ? height_ / room + 1 : 1;
        const qint64 kept = offset();
        const QSize view = viewport()->size();
        // Counted in scroll units, and never below 1.
        verticalScrollBar()->setPageStep(std::max<qint64>(1, view.height() / unit_));
        // The range is zero when the desk is no taller than the window.
        verticalScrollBar()->setRange(0, int(std::max<qint64>(0, height_ - view.height()) / unit_));
        horizontalScrollBar()->setPageStep(view.width());
        // The horizontal bar counts plain pixels, since width_ is an int.
        horizontalScrollBar()->setRange(0, std::max(0, width_ - view.width()));
        // Re-applying the offset clamps it to the range just set.
        scrollTo(kept);
    }

    const PreparedPages* pages_ = nullptr;
    // Pixels per millimetre; 3 until setScale is called.
    double scale_ = 3;
    QList<qint64> tops_;
    qint64 height_ = 0;
    int width_ = 0;
    qint64 unit_ = 1;
    // -1 draws no find highlight.
    int hitPage_ = -1;
    QRectF hitRect_;
};

ReportPreview::ReportPreview(Report& report, QWidget* owner) : QDialog(owner), report_(&report)
{
    build();
    setPages(report.preparedPages());
    documentName_ = report.documentName();
    const QString file = report.fileName();
    const QString title = report.reportTemplate().title;
    // For example, title T and file /x/a.rmf give "打印预览 - T [a.rmf]". An empty title or file name
    // drops its part.
    setWindowTitle(QStringLiteral("打印预览") + (title.isEmpty() ? QString() : QStringLiteral(" - ") + title)
                   + (file.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(QFileInfo(file).fileName())));
}

// report_ stays null, so page set-up remains disabled.
ReportPreview::ReportPreview(const PreparedPages& pages, QWidget* owner) : QDialog(owner)
{
    build();
    setPages(pages);
    setWindowTitle(QStringLiteral("打印预览"));
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::build()
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1000, 760);
    // The dialog opens maximized; the 1000 x 760 size applies when the window is restored.
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QToolBar(this);
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar_);

    zoomBox = new QComboBox(this);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // The item data is the zoom passed to setZoom: 0 for page width, -1 for whole page, and 0.5 to
    // 3.0 for the percentages.
    zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    zoomBox->addItem(QStringLiteral("整页"), -1.0);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoomBox->setCurrentIndex(0);
    bar_->addWidget(new QLabel(QStringLiteral(" 缩放 "), this));
    bar_->addWidget(zoomBox);
    // activated is emitted only on the user's choice, so changing the index from code does not
    // re-zoom.
    connect(zoomBox, &QComboBox::activated, this, [this] { setZoom(zoomBox->currentData().toDouble()); });
    bar_->addSeparator();

    auto action = [this](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = addToolAction(bar_, text, key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    acFirst = action(QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
    // goToPage clamps its argument, so paging past either end stays on the first or last page.
    acPrior = action(QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), [this] { goToPage(currentPage() - 1); });
    acNext = action(QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), [this] { goToPage(currentPage() + 1); });
    acLast = action(QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { goToPage(pages_.count() - 1); });
    bar_->addSeparator();
    findEdit = new QLineEdit(this);
    findEdit->setObjectName(QStringLiteral("findEdit"));
    findEdit->setPlaceholderText(QStringLiteral("查找内容"));
    findEdit->setMaximumWidth(160);
    bar_->addWidget(findEdit);
    acFind = action(QStringLiteral("查找(&F)"), QKeySequence(Qt::Key_F3), [this] {
        // With nothing to search for, F3 moves the focus to the edit instead of searching.
        if (findEdit->text().isEmpty()) {
            findEdit->setFocus();
            return;
        }
        if (!find(findEdit->text()))
            ui::Messages::instance().dialog(this, QStringLiteral("找不到“%1”。").arg(findEdit->text()),
                                            ui::Icon::Information, ui::Button::Ok);
    });
    connect(findEdit, &QLineEdit::returnPressed, acFind, &QAction::trigger);
    // The standard Find key, usually Ctrl+F, focuses the edit and selects its text for retyping.
    new QShortcut(QKeySequence::Find, this, [this] { findEdit->setFocus(); findEdit->selectAll(); });
    bar_->addSeparator();
    acPageSetup = action(QStringLiteral("页面设置(&U)"), {}, [this] { pageSetup(); });
    acPrint = action(QStringLiteral("打印(&P)"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        printPages(this, pages_, documentName_, true);
    });
    acLoad = action(QStringLiteral("打开(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        const QString path = chooseFile(this, QStringLiteral("打开报表"), kPagesFilter, false);
        if (!path.isEmpty())
            ui::guarded(this, [&] { loadPages(path); });
    });
    acSave = action(QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        QString path = chooseFile(this, QStringLiteral("保存报表"), kPagesFilter, true);
        if (path.isEmpty())
            return;
        // ".rpp" is added only to a name without a suffix.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".rpp");
        ui::guarded(this, [&] { savePages(path); });
    });
    acExcel = action(QStringLiteral("导出Excel(&E)"), {}, [this] {
        const QString path = ui::chooseSaveFile(this, QStringLiteral("Excel 工作簿 (*.xlsx)"));
        if (!path.isEmpty())
            ui::guarded(this, [&] { saveWorkbook(xlsx::withXlsxExtension(path)); });
    });
    bar_->addSeparator();
    acClose = action(QStringLiteral("关闭(&C)"), QKeySequence(Qt::Key_Escape), [this] { reject(); });
    // Page set-up re-prepares from a report, so it needs one behind the pages.
    acPageSetup->setEnabled(report_ != nullptr);

    view_ = new PagesView(this);
    view_->setObjectName(QStringLiteral("pagesView"));
    layout->addWidget(view_, 1);
    auto* status = new QStatusBar(this);
    status_ = new QLabel(status);
    status->addWidget(status_);
    layout->addWidget(status);
    // The status line follows every vertical scroll, including scrolls made by goToPage and find.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateStatus(); });
}

void ReportPreview::setPages(const PreparedPages& pages)
{
    // The view keeps a pointer to this member copy, so the pages stay valid as long as the dialog
    // lives.
    pages_ = pages;
    hitPage_ = 0;
    // Together with hitPage_ = 0, the next find starts at item 0 of page 0.
    hitItem_ = -1;
    view_->setPages(&pages_);
    // Re-applies the zoom chosen in the box, so a fitting zoom is recomputed for the new pages.
    setZoom(zoomBox->currentData().toDouble());
    goToPage(0);
}

double ReportPreview::zoom() const
{
    // Converts pixels per millimetre back to a zoom factor. At 96 dpi, a scale of 3.78 gives 3.78
    // * 25.4 / 96 ≈ 1.0.
    return view_->scale() * 25.4 / logicalDpiX();
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only the fitting zooms (0 and -1) depend on the window's size; a fixed percentage keeps its
    // scale.
    if (zoom_ <= 0)
        setZoom(zoom_);
}

void ReportPreview::setZoom(double zoom)
{
    // The page in sight stays in sight.
    const int page = currentPage();
    zoom_ = zoom;
    // Starting at 1 mm keeps the divisions below finite when there are no pages.
    double widest = 1, tallest = 1;
    for (const Page& p : pages_.pages) {
        widest = std::max(widest, p.size.width());
        tallest = std::max(tallest, p.size.height());
    }
    // Before the dialog is shown the viewport has no final size, so 960 x 680 is assumed.
    const QSize room = isVisible() ? view_->viewport()->size() : QSize(960, 680);
    double scale;
    if (zoom == 0)
        scale = (room.width() - 2 * kGap - 4) / widest;
    else if (zoom < 0)
        scale = std::min((room.width() - 2 * kGap) / widest, (room.height() - 2 * kGap) / tallest);
    else
        scale = zoom * logicalDpiX() / 25.4;
    view_->setScale(std::max(0.5, scale));
    // page was read before the scale changed, so the same page is brought back into sight.
    goToPage(page);
}

int ReportPreview::currentPage() const
{
    // The page in the middle of the window.
    const int half = pages_.isEmpty() ? 0 : view_->pageSize(0).height() / 2;
    // The probe point lies half a window or half the first page below the offset, whichever is
    // less. With a 600-pixel window and 891-pixel pages, it is offset + 300.
    return view_->pageAt(view_->offset() + std::min(view_->viewport()->height() / 2, half));
}

std::pair<int, int> ReportPreview::pagesInSight() const
{
    if (pages_.isEmpty())
        return {-1, -1};
    const qint64 top = view_->offset();
    const qint64 bottom = top + view_->viewport()->height();
    int first = view_->pageAt(top - kGap);
    // The page reached from one gap above the top may already have ended above the window; then
    // the next page is the first one in sight.
    if (view_->pageTop(first) + view_->pageSize(first).height() <= top)
        ++first;
    const int last = view_->pageAt(bottom - kGap - 1);
    // min() keeps first from passing last when the window shows only a gap.
    return {std::min(first, last), last};
}

QAbstractScrollArea* ReportPreview::pagesView() const
{
    return view_;
}

void ReportPreview::goToPage(int page)
{
    if (pages_.isEmpty()) {
        updateStatus();
        return;
    }
    page = std::clamp(page, 0, pages_.count() - 1);
    // Scrolls so that half a gap of grey shows above the page.
    view_->scrollTo(view_->pageTop(page) - kGap / 2);
    updateStatus();
}

bool ReportPreview::find(const QString& what)
{
    // Searching starts just after the last hit, or at item 0 of page 0 after setPages.
    int page = hitPage_, item = hitItem_ + 1;
    // Runs count + 1 times, so the search wraps around to the starting page and also covers the
    // items before the last hit. A lone match is found again.
    for (int n = 0; n <= pages_.count(); ++n) {
        // value() returns an empty page when there are no pages, so the loop then finds nothing.
        const QList<Primitive>& items = pages_.pages.value(page).items;
        for (; item < items.size(); ++item)
            if (items[item].kind == Primitive::Text && items[item].text.contains(what, Qt::CaseInsensitive)) {
                hitPage_ = page;
                hitItem_ = item;
                view_->setHit(page, items[item].rect);
                // The hit's centre, in page pixels, is used to scroll it into the middle of the
                // window both ways.
                const QPointF at = items[item].rect.center() * view_->scale();
                view_->scrollTo(view_->pageTop(page) + qint64(at.y()) - view_->viewport()->height() / 2);
                view_->horizontalScrollBar()->setValue(view_->pageLeft(page) + int(at.x()) - view_->viewport()->width() / 2);
                updateStatus();
                return true;
            }
        // max(1, …) avoids a modulo by zero when there are no pages.
        page = (page + 1) % std::max(1, pages_.count());
        item = 0;
    }
    // Without a match the highlight is cleared, but the hit position is kept for the next search.
    view_->setHit(-1, {});
    return false;
}

void ReportPreview::savePages(const QString& path)
{
    QFile file(path);
    // The error thrown here is shown by the ui::guarded call around savePages in the save action.
    if (!file.open(QIODevice::WriteOnly) || file.write(pages_.save()) < 0)
        throw std::runtime_error(QStringLiteral("无法保存“%1”：%2").arg(path, file.errorString()).toStdString());
}

namespace {

class PagesTable : public xlsx::TableSource {
public:
    // Adapts the pages' table to the workbook writer, keeping its own copy of the table.
    explicit PagesTable(PreparedPages::Table table) : t_(std::move(table))
    {
        // Numbers carry their own formats; a column of dates alone is a date column.
        for (int c = 0; c < t_.headers.size(); ++c) {
            xlsx::Column column;
            column.header = t_.headers[c];
            bool dates = false, others = false;
            for (const QVariantList& row : t_.rows) {
                // value() returns an invalid, null QVariant for a row shorter than the headers, so
                // a missing cell counts as empty.
                const QVariant& v = row.value(c);
                if (v.typeId() == QMetaType::QDate)
                    dates = true;
                else if (!v.isNull())
                    others = true;
            }
            // A column of dates and empty cells becomes a date column; a column with no dates
            // keeps the default kind.
            if (dates && !others) {
                column.kind = xlsx::CellKind::Date;
            } else if (dates) {
                // A column of dates and other texts keeps every cell as printed.
                for (QVariantList& row : t_.rows)
                    if (row.value(c).typeId() == QMetaType::QDate)
                        row[c] = row[c].toDate().toString(QStringLiteral("yyyy-MM-dd"));
            }
            columns_ << column;
        }
    }
    QList<xlsx::Column> columns() const override { return columns_; }
    qint64 rowCount() const override { return t_.rows.size(); }
    // Copies the whole row; row must lie within rowCount().
    void row(qint64 row, QList<QVariant>& values) const override { values = t_.rows[row]; }
    QList<QVariant> sums() const override { return t_.sums; }
    QStringList titleLines() const override { return t_.titles; }
    QStringList footLines() const override { return t_.feet; }

private:
    PreparedPages::Table t_;
    QList<xlsx::Column> columns_;
};

} // namespace

void ReportPreview::saveWorkbook(const QString& path)
{
    xlsx::exportTable(PagesTable(pages_.table()), path);
}

void ReportPreview::loadPages(const QString& path)
{
    QFile file(path);
    // An unopenable file fails before the current pages are touched.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法打开“%1”：%2").arg(path, file.errorString()).toStdString());
    try {
        setPages(PreparedPages::load(file.readAll()));
    } catch (const std::exception&) {
        // Any parse error is replaced by one message naming the file. Because setPages is not
        // reached, the pages shown are unchanged.
        throw std::runtime_error(QStringLiteral("“%1”不是已准备的报表文件。").arg(path).toStdString());
    }
    report_ = nullptr; // the pages no longer come from the report
    // The printed document takes the file's base name: "a.b.rpp" gives "a.b".
    documentName_ = QFileInfo(path).completeBaseName();
    acPageSetup->setEnabled(false);
}

void ReportPreview::pageSetup()
{
    if (!report_)
        return;
    // The template is kept whole so it can be restored if the new page cannot be laid out.
    const Template kept = report_->reportTemplate();
    Template t = kept;
    PageSetupDialog dialog(t.page, this);
    // Cancelling the dialog changes nothing.
    if (ui::runModal(dialog) != QDialog::Accepted)
        return;
    t.page = dialog.setup();
    report_->setTemplate(t);
    // A page the report cannot be laid out on is refused: the pages shown stay those printed.
    if (!ui::guarded(this, [this] { report_->prepare(); })) {
        report_->setTemplate(kept);
        return;
    }
    // The new pages' notice, such as pages shrunk to fit, is shown before they replace the old
    // ones.
    report_->tellNotice(this);
    setPages(report_->preparedPages());
}

void ReportPreview::updateStatus()
{
    // The page number is 1-based and the zoom is rounded to a whole percent, so 0.999 shows as
    // 100%.
    status_->setText(pages_.isEmpty() ? QStringLiteral("没有页")
                                      : QStringLiteral("第 %1 页，共 %2 页    缩放 %3%")
                                            .arg(currentPage() + 1)
                                            .arg(pages_.count())
                                            .arg(qRound(zoom() * 100)));
}

} // namespace report
