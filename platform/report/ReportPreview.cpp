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
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {

FileChooser chooser;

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

// Paints the prepared pages one under the other on a grey desk.
class PagesView : public QWidget {
public:
    explicit PagesView(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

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
        update();
    }
    int pageTop(int page) const { return tops_.value(page); }
    int pageAt(int y) const
    {
        int page = 0;
        for (int i = 0; i < tops_.size(); ++i)
            if (tops_[i] <= y + kGap)
                page = i;
        return page;
    }
    QRect pageRect(int i) const
    {
        const QSizeF mm = pages_->pages[i].size;
        const int w = int(mm.width() * scale_), h = int(mm.height() * scale_);
        return QRect((width() - w) / 2, tops_[i], w, h);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        if (!pages_)
            return;
        for (int i = 0; i < pages_->count(); ++i) {
            const QRect r = pageRect(i);
            if (!r.adjusted(-4, -4, 4, 4).intersects(event->rect()))
                continue;
            painter.fillRect(r.translated(3, 3), QColor(0x40, 0x40, 0x40));
            painter.fillRect(r, Qt::white);
            painter.save();
            painter.translate(r.topLeft());
            PreparedPages::paint(painter, pages_->pages[i], scale_);
            if (i == hitPage_ && hitRect_.isValid()) {
                painter.setPen(QPen(QColor(0xE0, 0x30, 0x30), 2));
                painter.setBrush(QColor(0xFF, 0xE0, 0x40, 90));
                painter.drawRect(QRectF(hitRect_.x() * scale_, hitRect_.y() * scale_, hitRect_.width() * scale_,
                                        hitRect_.height() * scale_));
            }
            painter.restore();
        }
    }

private:
    void relayout()
    {
        tops_.clear();
        int y = kGap, w = 0;
        if (pages_)
            for (const Page& p : pages_->pages) {
                tops_ << y;
                y += int(p.size.height() * scale_) + kGap;
                w = std::max(w, int(p.size.width() * scale_));
            }
        setFixedSize(w + 2 * kGap, y);
        update();
    }

    const PreparedPages* pages_ = nullptr;
    double scale_ = 3;
    QList<int> tops_;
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
    setWindowTitle(QStringLiteral("打印预览") + (title.isEmpty() ? QString() : QStringLiteral(" - ") + title)
                   + (file.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(QFileInfo(file).fileName())));
}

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
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QToolBar(this);
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar_);

    zoomBox = new QComboBox(this);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    zoomBox->addItem(QStringLiteral("整页"), -1.0);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoomBox->setCurrentIndex(0);
    bar_->addWidget(new QLabel(QStringLiteral(" 缩放 "), this));
    bar_->addWidget(zoomBox);
    connect(zoomBox, &QComboBox::activated, this, [this] { setZoom(zoomBox->currentData().toDouble()); });
    bar_->addSeparator();

    auto action = [this](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = addToolAction(bar_, text, key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    acFirst = action(QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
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
        if (findEdit->text().isEmpty()) {
            findEdit->setFocus();
            return;
        }
        if (!find(findEdit->text()))
            ui::Messages::instance().dialog(this, QStringLiteral("找不到“%1”。").arg(findEdit->text()),
                                            ui::Icon::Information, ui::Button::Ok);
    });
    connect(findEdit, &QLineEdit::returnPressed, acFind, &QAction::trigger);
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
    acPageSetup->setEnabled(report_ != nullptr);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PagesView(scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);
    auto* status = new QStatusBar(this);
    status_ = new QLabel(status);
    status->addWidget(status_);
    layout->addWidget(status);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateStatus(); });
}

void ReportPreview::setPages(const PreparedPages& pages)
{
    pages_ = pages;
    hitPage_ = 0;
    hitItem_ = -1;
    view_->setPages(&pages_);
    setZoom(zoomBox->currentData().toDouble());
}

double ReportPreview::zoom() const
{
    return view_->scale() * 25.4 / logicalDpiX();
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (zoom_ <= 0)
        setZoom(zoom_);
}

void ReportPreview::setZoom(double zoom)
{
    zoom_ = zoom;
    double widest = 1, tallest = 1;
    for (const Page& p : pages_.pages) {
        widest = std::max(widest, p.size.width());
        tallest = std::max(tallest, p.size.height());
    }
    const QSize room = isVisible() ? scroll_->viewport()->size() : QSize(960, 680);
    double scale;
    if (zoom == 0)
        scale = (room.width() - 2 * kGap - 4) / widest;
    else if (zoom < 0)
        scale = std::min((room.width() - 2 * kGap) / widest, (room.height() - 2 * kGap) / tallest);
    else
        scale = zoom * logicalDpiX() / 25.4;
    view_->setScale(std::max(0.5, scale));
    updateStatus();
}

int ReportPreview::currentPage() const
{
    // The page in the middle of the window.
    const int half = pages_.isEmpty() ? 0 : view_->pageRect(0).height() / 2;
    return view_->pageAt(scroll_->verticalScrollBar()->value() + std::min(scroll_->viewport()->height() / 2, half));
}

void ReportPreview::goToPage(int page)
{
    if (pages_.isEmpty())
        return;
    page = std::clamp(page, 0, pages_.count() - 1);
    scroll_->verticalScrollBar()->setValue(view_->pageTop(page) - kGap / 2);
    updateStatus();
}

bool ReportPreview::find(const QString& what)
{
    int page = hitPage_, item = hitItem_ + 1;
    for (int n = 0; n <= pages_.count(); ++n) {
        const QList<Primitive>& items = pages_.pages.value(page).items;
        for (; item < items.size(); ++item)
            if (items[item].kind == Primitive::Text && items[item].text.contains(what, Qt::CaseInsensitive)) {
                hitPage_ = page;
                hitItem_ = item;
                view_->setHit(page, items[item].rect);
                const QRect r = view_->pageRect(page);
                const QPointF at = items[item].rect.center() * view_->scale();
                scroll_->verticalScrollBar()->setValue(r.y() + int(at.y()) - scroll_->viewport()->height() / 2);
                scroll_->ensureVisible(r.x() + int(at.x()), r.y() + int(at.y()), 60, 40);
                updateStatus();
                return true;
            }
        page = (page + 1) % std::max(1, pages_.count());
        item = 0;
    }
    view_->setHit(-1, {});
    return false;
}

void ReportPreview::savePages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pages_.save()) < 0)
        throw std::runtime_error(QStringLiteral("无法保存“%1”：%2").arg(path, file.errorString()).toStdString());
}

namespace {

class PagesTable : public xlsx::TableSource {
public:
    explicit PagesTable(PreparedPages::Table table) : t_(std::move(table))
    {
        // Numbers carry their own formats; a column of dates alone is a date column.
        for (int c = 0; c < t_.headers.size(); ++c) {
            xlsx::Column column;
            column.header = t_.headers[c];
            bool dates = false, others = false;
            for (const QVariantList& row : t_.rows) {
                const QVariant& v = row.value(c);
                if (v.typeId() == QMetaType::QDate)
                    dates = true;
                else if (!v.isNull())
                    others = true;
            }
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
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法打开“%1”：%2").arg(path, file.errorString()).toStdString());
    try {
        setPages(PreparedPages::load(file.readAll()));
    } catch (const std::exception&) {
        throw std::runtime_error(QStringLiteral("“%1”不是已准备的报表文件。").arg(path).toStdString());
    }
    report_ = nullptr; // the pages no longer come from the report
    documentName_ = QFileInfo(path).completeBaseName();
    acPageSetup->setEnabled(false);
}

void ReportPreview::pageSetup()
{
    if (!report_)
        return;
    Template t = report_->reportTemplate();
    PageSetupDialog dialog(t.page, this);
    if (ui::runModal(dialog) != QDialog::Accepted)
        return;
    t.page = dialog.setup();
    report_->setTemplate(t);
    ui::guarded(this, [this] { setPages(report_->prepare()); });
}

void ReportPreview::updateStatus()
{
    status_->setText(pages_.isEmpty() ? QStringLiteral("没有页")
                                      : QStringLiteral("第 %1 页，共 %2 页    缩放 %3%")
                                            .arg(currentPage() + 1)
                                            .arg(pages_.count())
                                            .arg(qRound(zoom() * 100)));
}

} // namespace report
