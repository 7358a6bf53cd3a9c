/*
 * Builds the list grid widget over a ListGridModel: a QTableView with a custom header and a
 * delegate that paints group rows across the whole row, with a group panel above and a summary
 * footer below. The dataset's current record drives the view's current row through followDataSet,
 * and choosing a row drives the dataset back through rowChosen. The following_ flag keeps these
 * two paths from chasing each other. Header clicks sort, the header's context menu groups, folds
 * and hides columns, and arrow or plus/minus keys fold a group header. Export wraps the model in
 * GridTable, which xlsx::exportTable reads row by row.
 */
#include "ListGrid.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "GroupPanel.h"
#include "ListGridColors.h"
#include "ListGridHeader.h"
#include "Messages.h"
#include "SummaryFooter.h"
#include "Workbook.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ui {

namespace {

// Group rows span the whole row: each cell paints its share of the group's line, so a repaint of
// any single cell keeps the text whole. Data and footer rows draw their own grid lines.
class ListGridDelegate : public QStyledItemDelegate {
public:
    ListGridDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The kind comes from the model through KindRole, and every kind other than a group header
        // takes the branch below.
        const auto kind = ListGridModel::RowKind(index.data(ListGridModel::KindRole).toInt());
        const QColor line = option.palette.color(QPalette::Mid);
        if (kind != ListGridModel::RowKind::GroupHeader) {
            QStyleOptionViewItem cell(option);
            // A group's sum shows whole: smaller when wider than its column.
            if (kind == ListGridModel::RowKind::GroupFooter) {
                const QString text = index.data().toString();
                // The figure gets 4 pixels of margin on each side. With elision off, the text is
                // never cut to an ellipsis, so only the font placeFigure returns for this room
                // keeps it inside.
                const QRect room = option.rect.adjusted(4, 0, -4, 0);
                cell.font = placeFigure(option.font, text, room, room.left()).font;
                cell.textElideMode = Qt::ElideNone;
            }
            QStyledItemDelegate::paint(painter, cell, index);
            painter->save();
            painter->setPen(line);
            // These lines are drawn after the base paint, so a selection fill cannot cover them.
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->restore();
            return;
        }
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.color(QPalette::Highlight) : groupBackground);
        // The clip is needed because the text rectangle below runs far past this cell.
        painter->setClipRect(option.rect);
        const QHeaderView* header = view_->horizontalHeader();
        // The caption starts at the first visible column in visual order, so it stays at the row's
        // left edge after columns are moved or hidden. The value is -1 when every column is
        // hidden.
        int first = -1;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical)) {
                first = logical;
                break;
            }
        }
        // This position is the same for every cell of the row, so all of them place the text
        // alike.
        const int left = first >= 0 ? header->sectionViewportPosition(first) : option.rect.left();
        const int level = index.data(ListGridModel::LevelRole).toInt();
        const auto* model = static_cast<const ListGridModel*>(index.model());
        const QString mark = model->isExpanded(index.row()) ? QStringLiteral("⊟ ") : QStringLiteral("⊞ ");
        const QString text = mark + index.siblingAtColumn(first >= 0 ? first : 0).data().toString();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
        // Every cell draws the same text at the same x, 4 pixels past the row's left edge plus 16
        // a level, and the clip keeps only its own slice. For example, level 2 with the first
        // column at x 0 puts the text at 36. The 4000-pixel width lets the text run on across the
        // following cells.
        const QRect textRect(left + 4 + level * 16, option.rect.top(), 4000, option.rect.height());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->setPen(line);
        // Group rows draw only a bottom line and no vertical lines, so they read as one band.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    QTableView* view_;
};

// Every row of the grid in its order, the shown columns' headers, the footer's sums.
class GridTable : public xlsx::TableSource {
public:
    // Works out each shown column's workbook header, width and cell kind once. fieldIndex_ keeps
    // the field's index in the dataset, or -1 for a column with no field, whose cells are written
    // empty.
    GridTable(const ListGridModel& model, const QList<int>& shown, const ExportCaptions& captions)
        : model_(model), shown_(shown), captions_(captions)
    {
        const db::DataSet* set = model_.dataSet();
        for (int c : shown_) {
            const db::Field* f = model_.fieldOf(c);
            const GridColumn& gc = model_.columns()[c];
            xlsx::Column col;
            col.header = model_.headerData(c, Qt::Horizontal).toString();
            col.width = gc.width;
            fieldIndex_ << (f ? f->index() : -1);
            if (f && gc.checkBox) {
                col.kind = xlsx::CellKind::Boolean;
            } else if (f && db::isNumberType(f->type())) {
                col.kind = xlsx::CellKind::Number;
                // A column's own display format takes precedence over the field's.
                col.format = gc.displayFormat.isEmpty() ? f->displayFormat : gc.displayFormat;
            } else if (f && f->type() == db::FieldType::DateTime) {
                const QString format = gc.displayFormat.isEmpty() ? f->displayFormat : gc.displayFormat;
                // A format containing an hour letter, h or H, is written as date and time; any
                // other format is written as a date alone.
                col.kind = format.contains(QLatin1Char('h'), Qt::CaseInsensitive) ? xlsx::CellKind::DateTime
                                                                                   : xlsx::CellKind::Date;
            } else if (f && f->type() == db::FieldType::Boolean) {
                col.kind = xlsx::CellKind::Boolean;
            }
            columns_ << col;
        }
        (void)set;
    }
    QList<xlsx::Column> columns() const override { return columns_; }
    // This counts records, not view rows: group headers and footers are left out, and rows inside
    // collapsed groups are still written.
    qint64 rowCount() const override { return model_.recordCount(); }
    void row(qint64 row, QList<QVariant>& values) const override
    {
        const db::DataSet* set = model_.dataSet();
        // recordOrder maps a position in the grid's order to a dataset record, so the workbook
        // follows the grid's sort and grouping.
        const int record = model_.recordOrder()[size_t(row)];
        for (int i = 0; i < shown_.size(); ++i)
            values << (fieldIndex_[i] >= 0 ? set->valueAt(record, fieldIndex_[i]) : QVariant());
    }
    // Returns one entry per shown column, a double total where that column is summed, or an empty
    // list when no shown column is summed.
    QList<QVariant> sums() const override
    {
        QList<QVariant> out;
        bool any = false;
        for (int c : shown_) {
            if (model_.isSummed(c)) {
                out << model_.total(c).toDouble();
                any = true;
            } else {
                out << QVariant();
            }
        }
        // The caption goes into the first cell only when that cell holds no total. For example,
        // columns name and qty, with qty summed, give {label, total of qty}.
        if (any && !captions_.sumsLabel.isEmpty() && out.first().isNull())
            out.first() = captions_.sumsLabel;
        return any ? out : QList<QVariant>{};
    }
    QStringList titleLines() const override { return captions_.titleLines; }

private:
    // This is held by reference, so the table must not outlive the model; in exportXlsx it lives
    // on the stack for the call alone.
    const ListGridModel& model_;
    QList<int> shown_;
    ExportCaptions captions_;
    QList<int> fieldIndex_;
    QList<xlsx::Column> columns_;
};

} // namespace

// The footer is created after the view because it takes view_.
ListGrid::ListGrid(QWidget* parent)
    : QWidget(parent), model_(new ListGridModel(this)), panel_(new GroupPanel(model_, this)), view_(new QTableView(this)),
      footer_(nullptr)
{
    auto* header = new ListGridHeader(view_);
    view_->setHorizontalHeader(header);
    view_->setObjectName(QStringLiteral("view"));
    view_->setModel(model_);
    view_->setItemDelegate(new ListGridDelegate(view_));
    view_->setShowGrid(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: the view never asks a million rows for their size.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the view font's line height plus 6 pixels.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->setFixedWidth(16);
    view_->verticalHeader()->setSectionsClickable(false);
    // The filter lets eventFilter fold and unfold group headers from the keyboard before the view
    // handles the key.
    view_->installEventFilter(this);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    footer_ = new SummaryFooter(model_, view_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel_);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    setFocusProxy(view_);

    connect(model_, &ListGridModel::currentMoved, this, &ListGrid::followDataSet);
    // A read in slices that failed halfway keeps the rows it read and says why it stopped.
    connect(model_, &ListGridModel::readFailed, this, [this](const QString& text) {
        Messages::instance().error(this, QStringLiteral("数据没有读完：") + text);
    });
    // The configured widths are applied again after every model reset.
    connect(model_, &QAbstractItemModel::modelReset, this, &ListGrid::applyWidths);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
    // A single click on a group header toggles it; clicks on data and footer rows do nothing here.
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (model_->kind(index.row()) == ListGridModel::RowKind::GroupHeader)
            model_->setExpanded(index.row(), !model_->isExpanded(index.row()));
    });
    // Only rows that map to a record, where recordAt is 0 or more, raise the signal.
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (model_->recordAt(index.row()) >= 0)
            emit rowDoubleClicked();
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (!sorting_)
            return;
        // Clicking the sorted column again while it is ascending makes it descending; any other
        // click sorts ascending. For example, column 2 goes ascending, then descending, then
        // ascending on three clicks.
        const Qt::SortOrder order = model_->sortColumn() == column && model_->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        guarded(this, [&] { model_->sort(column, order); });
        view_->horizontalHeader()->setSortIndicator(column, order);
    });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& at) {
        const int column = header->logicalIndexAt(at);
        QMenu menu(this);
        // Grouping by a column is offered only when the click lands on a column and the group
        // panel is showing.
        if (column >= 0 && panel_->isVisible()) {
            if (model_->groupColumns().contains(column))
                menu.addAction(QStringLiteral("取消按此列分组"), this, [this, column] { model_->ungroup(column); });
            else
                menu.addAction(QStringLiteral("按此列分组"), this, [this, column] { model_->groupBy(column); });
        }
        if (!model_->groupColumns().isEmpty()) {
            menu.addAction(QStringLiteral("全部展开"), this, [this] { model_->setAllExpanded(true); });
            menu.addAction(QStringLiteral("全部折叠"), this, [this] { model_->setAllExpanded(false); });
            menu.addAction(QStringLiteral("取消分组"), this, [this] { model_->clearGrouping(); });
        }
        // Each column gets one checkable entry, in logical order, ticked when it is shown.
        // Toggling an entry goes through setColumnHidden, so the footer repaints as well.
        QMenu* shown = menu.addMenu(QStringLiteral("显示的列"));
        for (int c = 0; c < model_->columnCount(); ++c) {
            QAction* a = shown->addAction(model_->headerData(c, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!header->isSectionHidden(c));
            connect(a, &QAction::toggled, this, [this, c](bool on) { setColumnHidden(c, !on); });
        }
        // exec blocks until the menu closes; the menu and its actions go away when this lambda
        // returns.
        menu.exec(header->mapToGlobal(at));
    });
    // Sorting starts off with its indicator hidden until a window calls setHeaderSorting(true).
    setHeaderSorting(false);
}

void ListGrid::setDataSource(db::DataSource* source)
{
    model_->setDataSource(source);
}

void ListGrid::setColumns(const QList<GridColumn>& columns)
{
    model_->setColumns(columns);
    // Every section is unhidden, so a column hidden under an earlier column set does not stay
    // hidden at the same index.
    for (int c = 0; c < columns.size(); ++c)
        view_->horizontalHeader()->setSectionHidden(c, false);
    applyWidths();
}

void ListGrid::setSummed(const QString& field, bool on)
{
    // Every column bound to the field, compared case-insensitively, is set; a field with no column
    // changes nothing.
    for (int c = 0; c < model_->columns().size(); ++c)
        if (model_->columns()[c].field.compare(field, Qt::CaseInsensitive) == 0)
            model_->setSummed(c, on);
}

void ListGrid::setColumnHidden(int column, bool hidden)
{
    view_->horizontalHeader()->setSectionHidden(column, hidden);
    // The footer is repainted so it matches the new set of shown columns.
    footer_->update();
}

void ListGrid::setHeaderSorting(bool on)
{
    sorting_ = on;
    view_->horizontalHeader()->setSortIndicatorShown(on);
}

void ListGrid::setGroupPanelVisible(bool on)
{
    panel_->setVisible(on);
}

void ListGrid::setFocusedRowColors(const QColor& background, const QColor& text)
{
    QPalette p = view_->palette();
    // Both the active and inactive groups are set, so the focused row keeps these colours when the
    // view loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, background);
        p.setColor(group, QPalette::HighlightedText, text);
    }
    view_->setPalette(p);
}

QList<int> ListGrid::shownColumns() const
{
    QList<int> out;
    const QHeaderView* header = view_->horizontalHeader();
    // Walking visual positions and mapping each back to its logical index gives the columns in
    // on-screen order after the user drags them.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

bool ListGrid::exportXlsx(const QString& path, const std::function<bool(qint64, qint64)>& progress,
                          const ExportCaptions& captions) const
{
    const GridTable table(*model_, shownColumns(), captions);
    return xlsx::exportTable(table, path, progress);
}

bool ListGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int row = view_->currentIndex().row();
        if (model_->kind(row) == ListGridModel::RowKind::GroupHeader) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Minus:
                model_->setExpanded(row, false);
                // Returning true consumes the key, so the view does not also move the current
                // cell.
                return true;
            case Qt::Key_Right:
            case Qt::Key_Plus:
                model_->setExpanded(row, true);
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListGrid::followDataSet()
{
    const db::DataSet* set = dataSet();
    // The row is -1 when there is no active dataset or the record has no view row, for example one
    // inside a collapsed group.
    const int row = set && set->isActive() ? model_->rowOfRecord(set->recNo()) : -1;
    // This flag is set while the selection is moved here, so rowChosen ignores the change and does
    // not move the dataset again.
    following_ = true;
    if (row >= 0) {
        // The current column is kept so the horizontal position does not jump; column 0 is used
        // when nothing is current.
        const QModelIndex target = model_->index(row, view_->currentIndex().isValid() ? view_->currentIndex().column() : 0);
        if (view_->currentIndex().row() != row)
            view_->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(target);
    } else if (view_->currentIndex().isValid() && model_->recordAt(view_->currentIndex().row()) >= 0) {
        view_->selectionModel()->clearCurrentIndex();
        view_->selectionModel()->clearSelection();
    }
    following_ = false;
    footer_->update();
}

void ListGrid::rowChosen(const QModelIndex& current)
{
    // Selection changes made by followDataSet, and a cleared current index, move nothing.
    if (following_ || !current.isValid())
        return;
    db::DataSet* set = dataSet();
    const int record = model_->recordAt(current.row());
    // Group rows (record below 0), an inactive dataset and the record the dataset already sits on
    // are all skipped.
    if (!set || !set->isActive() || record < 0 || record == set->recNo())
        return;
    // When guarded reports failure, the view is put back on the dataset's actual record.
    if (!guarded(this, [&] { moveToChosenRow(*set, record); }))
        followDataSet();
}

void ListGrid::applyWidths()
{
    const auto& columns = model_->columns();
    // A width of 0 or less leaves the view's own width for that column.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            view_->setColumnWidth(c, columns[c].width);
}

} // namespace ui
