/*
 * Builds the list window's frame: a fixed tool bar of large captioned buttons over a panel that
 * holds the grid, plus the two behaviours the base gives itself, the Excel export and the close.
 * Each button is added after its own separator action, and both the separator and the button's
 * action are stored as properties on the button, so setButtonShown can later hide the pair
 * together. The first showEvent maximises the MDI sub-window and then runs FormShow once. Closing
 * frees the window, and mdiChildCount decides whether the main tool bar comes back. Static helpers
 * build criteria combos, hold the look-up lists' SQL and read those lists again.
 */
#include "ListBase.h"

#include "ListGrid.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "SaveFile.h"
#include "Workbook.h"
#include "Connection.h"
#include "DataSet.h"
#include "FrameHost.h"
#include "Hourglass.h"

#include <QApplication>
#include <QPointer>
#include <memory>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows below this are written before a progress window would be worth showing.
constexpr qint64 progressFrom = 20000;

// Maps a button's object name to one of the style's standard icons. ToolButton5 and ToolButton11
// share one icon, and any other name, such as a descendant's extra button, gets the info-view
// icon.
QIcon buttonIcon(const QString& name)
{
    const QStyle* style = QApplication::style();
    if (name == QLatin1String("ToolButton1"))
        return style->standardIcon(QStyle::SP_FileIcon);
    if (name == QLatin1String("ToolButton2"))
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (name == QLatin1String("ToolButton3"))
        return style->standardIcon(QStyle::SP_TrashIcon);
    if (name == QLatin1String("ToolButton6"))
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (name == QLatin1String("ToolButton4"))
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    if (name == QLatin1String("ToolButton5") || name == QLatin1String("ToolButton11"))
        return style->standardIcon(QStyle::SP_FileDialogListView);
    if (name == QLatin1String("ToolButton9"))
        return style->standardIcon(QStyle::SP_DialogCloseButton);
    return style->standardIcon(QStyle::SP_FileDialogInfoView);
}

} // namespace

// The children are created in the initialiser list, so the members are set before the body lays
// them out. dxDBGrid1 sits in Panel3, which sits in Panel1.
Tbaseform::Tbaseform(const QString& formName, QWidget* owner)
    : TfrmBase(formName, owner), ToolBar1(new QToolBar(this)), Panel1(new QWidget(this)), Panel3(new QWidget(Panel1)),
      dxDBGrid1(new ui::ListGrid(Panel3))
{
    setWindowTitle(QStringLiteral("baseform"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    // Each addButton call appends a separator and then the button, so the order of these calls is
    // the left-to-right order on the bar.
    ToolButton1 = addButton(QStringLiteral("ToolButton1"), QStringLiteral("增加"), QStringLiteral("增加数据"));
    ToolButton2 = addButton(QStringLiteral("ToolButton2"), QStringLiteral("修改信息"), QStringLiteral("修改数据"));
    ToolButton3 = addButton(QStringLiteral("ToolButton3"), QStringLiteral("删除信息"), QStringLiteral("删除数据"));
    ToolButton6 = addButton(QStringLiteral("ToolButton6"), QStringLiteral("查询"), QStringLiteral("查询数据"));
    ToolButton4 = addButton(QStringLiteral("ToolButton4"), QStringLiteral("导出EXCEL"), QStringLiteral("导出数据到EXCEL"));
    ToolButton5 = addButton(QStringLiteral("ToolButton5"), QStringLiteral("打印"), QStringLiteral("打印数据"));
    ToolButton9 = addButton(QStringLiteral("ToolButton9"), QStringLiteral("关闭"), QStringLiteral("退出窗口"));
    ToolBar1->addSeparator();
    // Only the export and the close are wired here; the other buttons do nothing until a window
    // connects its own handler. Both go through ui::guarded, so an exception in a handler ends at
    // the application's error boundary instead of escaping the signal.
    connect(ToolButton4, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton4Click(); }); });
    connect(ToolButton9, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton9Click(); }); });

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel3->setObjectName(QStringLiteral("Panel3"));
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    auto* inner = new QVBoxLayout(Panel3);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(dxDBGrid1);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(Panel3, 1);

    // A one-pixel horizontal line between the tool bar and the panels, named Splitter1.
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Splitter1"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(line);
    // Stretch 1 gives Panel1 all the height left over after the tool bar and the line.
    layout->addWidget(Panel1, 1);
    // This is the starting size only; the first showEvent maximises the sub-window.
    resize(800, 500);
}

QToolButton* Tbaseform::addButton(const QString& name, const QString& caption, const QString& hint)
{
    // The separator is added before the action, so it stands to the left of its button.
    QAction* separator = ToolBar1->addSeparator();
    auto* action = new QAction(buttonIcon(name), caption, this);
    action->setToolTip(hint);
    ToolBar1->addAction(action);
    // The button is the QToolButton that the tool bar creates for the action, found through
    // widgetForAction.
    auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action));
    button->setObjectName(name);
    button->setMinimumSize(65, 52);
    button->setAutoRaise(true);
    // The separator and the action are kept as QObject properties on the button, and
    // setButtonShown reads them back from there.
    button->setProperty("separator", QVariant::fromValue(static_cast<QObject*>(separator)));
    button->setProperty("action", QVariant::fromValue(static_cast<QObject*>(action)));
    // The button's own clicked signal carries the handler; the action only shows it.
    return button;
}

QToolButton* Tbaseform::addToolButton(const QString& name, const QString& caption, const QString& hint)
{
    return addButton(name, caption, hint);
}

// Visibility is changed on the two actions, and the tool bar shows or hides the button and the
// separator to match. A button without these properties yields null casts and is left unchanged.
void Tbaseform::setButtonShown(QToolButton* button, bool shown)
{
    if (auto* action = qobject_cast<QAction*>(button->property("action").value<QObject*>()))
        action->setVisible(shown);
    if (auto* separator = qobject_cast<QAction*>(button->property("separator").value<QObject*>()))
        separator->setVisible(shown);
}

void Tbaseform::keepAcrossReconnect(db::Connection* connection, const QList<db::DataSet*>& sets)
{
    // The snapshots live in a list shared by both lambdas, so what the closing handler records is
    // what the opened handler finds.
    auto kept = std::make_shared<QList<std::pair<QPointer<db::DataSet>, db::DataSet::Snapshot>>>();
    connect(connection, &db::Connection::closing, this, [kept, sets] {
        kept->clear();
        for (db::DataSet* set : sets)
            if (set->isActive() && !set->isEditing())
                kept->append({QPointer<db::DataSet>(set), set->snapshot()});
    });
    connect(connection, &db::Connection::opened, this, [this, kept] {
        // The list is copied and then cleared before any restore, so a second opened signal finds
        // nothing to restore twice.
        const auto list = *kept;
        kept->clear();
        // QPointer turns into null when a dataset is destroyed between the two signals. A dataset
        // already active again is not overwritten. Each restore is guarded, so one failure does
        // not stop the rest.
        for (const auto& [set, snapshot] : list)
            if (set && !set->isActive())
                ui::guarded(this, [&] { set->restore(snapshot); });
    });
}

// Counts only sub-windows that hold a widget and are visible. Without an MDI area the count is 0.
int Tbaseform::mdiChildCount()
{
    QMdiArea* area = frameHost().mdiArea();
    if (!area)
        return 0;
    int count = 0;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->widget() && sub->isVisible())
            ++count;
    return count;
}

void Tbaseform::showMainToolBar(bool shown)
{
    if (shown) {
        frameHost().showMainToolBar();
        return;
    }
    // The host only offers to show it; the main window's tool bar is found by its name to hide it.
    if (QMdiArea* area = frameHost().mdiArea())
        if (auto* bar = area->window()->findChild<QToolBar*>(QStringLiteral("CoolBar1")))
            bar->hide();
}

void Tbaseform::showEvent(QShowEvent* event)
{
    TfrmBase::showEvent(event);
    // subWindow() is null until the window sits in the MDI area. maximised_ then stays false, so a
    // later showing still maximises it. After the first maximise, a size the user restores is kept
    // on later showings.
    if (!maximised_ && subWindow()) {
        maximised_ = true;
        subWindow()->showMaximized();
    }
    // shown_ makes FormShow run once, after the maximising, inside the error boundary.
    if (!shown_) {
        shown_ = true;
        ui::guarded(this, [this] { FormShow(); });
    }
}

ui::LookupCombo* Tbaseform::criteriaCombo(QWidget* panel, const char* name, db::DataSet* rows, const QString& key,
                                          const QString& shown, const QList<ui::GridColumn>& columns)
{
    // The combo finds rows in rows by key and displays the shown field. Its parent is the panel,
    // and the caller places it in a layout.
    auto* c = new ui::LookupCombo(panel);
    c->setObjectName(QLatin1String(name));
    c->setLookupDataSet(rows);
    c->setLookupField(key);
    c->setDisplayField(shown);
    c->setColumns(columns);
    c->setAutoDropDown(true);
    c->setAllowClearKey(true);
    c->setShowButton(true);
    return c;
}

const QString& Tbaseform::customerListSql()
{
    // A function-local static builds each SQL text once, on the first call, and every later call
    // returns the same reference.
    static const QString sql = QStringLiteral("select fCode,fName from tcustomer order by fName");
    return sql;
}

const QString& Tbaseform::productListSql()
{
    static const QString sql = QStringLiteral("select fCode,fName,fSpec from tproduct order by fCode,fName");
    return sql;
}

void Tbaseform::showPickedProduct(const ui::LookupCombo* combo, const db::DataSet* products, QLineEdit* name,
                                  QLineEdit* size)
{
    // The name and size are read from the products dataset's current row. An empty combo text, a
    // closed list or an empty list clears both boxes.
    if (!combo->text().trimmed().isEmpty() && products->isActive() && !products->isEmpty()) {
        name->setText(products->field(QStringLiteral("fName")).asString());
        size->setText(products->field(QStringLiteral("fSpec")).asString());
    } else {
        name->clear();
        size->clear();
    }
}

void Tbaseform::readLists(std::initializer_list<db::DataSet*> lists)
{
    // An open dataset is requeried and a closed one is opened, so each list ends up open with
    // fresh rows whatever state it was in.
    for (db::DataSet* set : lists) {
        if (set->isActive())
            set->requery();
        else
            set->open();
    }
}

void Tbaseform::FormClose(CloseAction& action)
{
    // Free destroys the window once it is closed. The main tool bar is shown here on every close,
    // and ToolButton9Click decides afterwards for the button's close.
    action = CloseAction::Free;
    showMainToolBar(true);
}

void Tbaseform::ToolButton9Click()
{
    // Counted before the close: the closing window still counts until it is gone.
    const int before = mdiChildCount();
    // When closeForm returns false the close was refused, and the tool bar is left as it was.
    // Example: with two list windows open, before is 2, so the main tool bar is hidden after this
    // one closes; with only this one, before is 1 and it is shown.
    if (!closeForm())
        return;
    showMainToolBar(before < 2);
}

void Tbaseform::ToolButton4Click()
{
    // An empty name means the user cancelled the file dialog, and nothing is written.
    const QString chosen = ui::chooseSaveFile(this, QStringLiteral("Excel文件 (*.xlsx)"));
    if (chosen.isEmpty())
        return;
    const QString path = xlsx::withXlsxExtension(chosen);
    // Only an active dataset that has not read all its rows needs the extra steps; a fully read
    // one goes straight to the export.
    if (db::DataSet* set = dxDBGrid1->dataSet(); set && set->isActive() && !set->isComplete()) {
        // Rows beyond a sheet are refused before the rest of them are read, not after.
        Hourglass wait;
        // The total is counted under the hourglass, which is restored before checkRowsFit runs.
        // checkRowsFit is given the workbook's title lines as well as the rows. readAllRows then
        // reads the rest, and a false result stops the export.
        const qint64 counted = set->countRows();
        wait.restore();
        xlsx::checkRowsFit(path, counted, int(exportCaptions().titleLines.size()));
        if (!ui::readAllRows(this, *set))
            return;
    }
    const qint64 rows = dxDBGrid1->model()->recordCount();
    std::unique_ptr<QProgressDialog> progress;
    // The progress window uses a 0 to 1000 scale, appears only after 300 ms and is window-modal.
    if (rows >= progressFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出到 %1 ...").arg(path), QStringLiteral("取消"), 0, 1000, this);
        progress->setWindowTitle(windowTitle());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    dxDBGrid1->exportXlsx(path, [&](qint64 done, qint64 total) {
        // Without a progress window, the callback always lets the export go on.
        if (!progress)
            return true;
        // The product is taken in qint64. Example: 5,000 of 40,000 rows done gives 5000*1000/40000
        // = 125. A total of 0 shows the bar as full. Returning false once the dialog reports a
        // cancel stops the export.
        progress->setValue(total > 0 ? int(done * 1000 / total) : 1000);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !progress->wasCanceled();
    }, exportCaptions());
}
