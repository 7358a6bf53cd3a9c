/*
 * Offers a modal pick-a-row dialog over an active dataset: a search edit above a read-only,
 * single-selection grid that shows the given columns through the dialog's own data source and
 * model. Typing in the edit selects the first row whose first column begins with the text, and
 * arrow and page keys pressed in the edit are passed on to the grid. execute builds the dialog and
 * records the selected row when it is accepted. Only after the dialog is gone does it hand that
 * row to moveToChosenRow, and it returns whether a row was chosen.
 */
#include "LookupDialog.h"

#include "DataSet.h"
#include "DataSource.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

// When set, execute shows the dialog without a modal loop, runs this driver on it, and rejects the
// dialog if it is still visible afterwards.
std::function<void(LookupDialog&)> LookupDialog::testDriver;

LookupDialog::LookupDialog(QWidget* owner, db::DataSet* set, const QList<GridColumn>& columns, const QString& caption)
    : QDialog(owner), set_(set), source_(new db::DataSource(set, this)), model_(nullptr), grid_(new QTableView(this)),
      search_(new QLineEdit(this))
{
    setWindowTitle(caption);
    model_ = new DataSetModel(source_, columns, this);

    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setShowGrid(true);
    grid_->setTabKeyNavigation(false);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Rows are 6 pixels taller than the font's line height.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->hide();
    // Only columns with a positive width get a fixed width; the others keep the view's default,
    // and the last one stretches.
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).width > 0)
            grid_->setColumnWidth(c, columns.at(c).width);
    // A double-click accepts with the clicked row as the current row.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { accept(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // As the default button, it also takes Enter pressed in the search edit.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &LookupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LookupDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(grid_, 1);
    layout->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this, &LookupDialog::search);
    search_->installEventFilter(this);
    search_->setFocus();
    // The dialog opens on the dataset's current row; selectRow ignores a negative recNo.
    if (set_ && set_->isActive())
        selectRow(set_->recNo());
    resize(420, 300);
}

LookupDialog::~LookupDialog() = default;

bool LookupDialog::execute(QWidget* owner, db::DataSet* set, const QList<GridColumn>& columns, const QString& caption)
{
    if (!set || !set->isActive())
        return false;
    LookupDialog dialog(owner, set, columns, caption);
    int row = -1;
    // The row is read while the dialog still holds its selection.
    connect(&dialog, &QDialog::accepted, &dialog, [&] { row = dialog.selectedRow(); });
    if (testDriver) {
        dialog.show();
        testDriver(dialog);
        if (dialog.isVisible())
            dialog.reject();
    } else {
        dialog.exec();
    }
    // A cancel, a close, or an accept with no selected row returns false and leaves the dataset
    // where it was.
    if (dialog.result() != QDialog::Accepted || row < 0)
        return false;
    // The dataset moves once the dialog is gone, so that a refused post shows over the window.
    moveToChosenRow(*set, row);
    return true;
}

void LookupDialog::typeSearch(const QString& text)
{
    search_->setText(text);
}

void LookupDialog::search(const QString& text)
{
    // Emptying the text keeps the current selection.
    if (text.isEmpty())
        return;
    // Only column 0 is searched, and the first match in model order wins: with rows "B12", "AB3",
    // "AB", typing "ab" selects row 1.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (cellText(r, 0).startsWith(text, Qt::CaseInsensitive)) {
            selectRow(r);
            return;
        }
}

void LookupDialog::selectRow(int dataSetRow)
{
    // For a row out of range, or a model with no columns, nothing is selected.
    if (dataSetRow < 0 || dataSetRow >= model_->rowCount() || model_->columnCount() == 0)
        return;
    const QModelIndex target = model_->index(dataSetRow, 0);
    // ClearAndSelect with Rows leaves exactly one selected row and makes it current, which is what
    // selectedRow checks.
    grid_->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(target);
}

int LookupDialog::selectedRow() const
{
    const QModelIndex current = grid_->selectionModel()->currentIndex();
    // A current index whose row is not selected counts as no choice.
    if (!current.isValid() || !grid_->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return -1;
    return current.row();
}

QString LookupDialog::cellText(int dataSetRow, int column) const
{
    return model_->index(dataSetRow, column).data().toString();
}

// The arrow and page keys of the search edit move through the list, so typing and choosing need
// no change of focus.
bool LookupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // With no row selected, the first such key selects row 0 instead of moving, so Down
            // lands on row 0, not row 1.
            if (selectedRow() < 0)
                selectRow(0);
            else
                QCoreApplication::sendEvent(grid_, event);
            // The key is consumed so the edit does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
