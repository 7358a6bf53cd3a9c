/*
 * Maintains the units of measure in tUnits. A name grid sits on the left of a splitter and a panel
 * with the name edit and notes memo on the right, all bound to dsBaseInfo. The constructor sets
 * the SQL, builds the widgets, opens the list and then calls FormCreate itself. Before a post an
 * empty name is refused with a message. The edits are read-only except while the set is editing,
 * and closing clears the window's slot in the window host.
 */
#include "Units.h"

#include "DbControls.h"
#include "DbGrid.h"
#include "Errors.h"
#include "Messages.h"
#include "WindowHost.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>

namespace {

const QString kUnitsSql = QStringLiteral("Select * from tUnits");
const QString kEmptyName = QStringLiteral("单位名称不能为空，请重新输入！");
const QString kNameCaption = QStringLiteral("名称");

} // namespace

TfrmBaseUnits::TfrmBaseUnits(QWidget* owner) : TfrmBaseInfoBase(QStringLiteral("frmBaseUnits"), owner)
{
    setWindowTitle(QStringLiteral("计量单位基础资料"));
    setDesignSize(QSize(434, 387));
    QBaseInfo->setSql(kUnitsSql);
    // Only the after-insert hook is wired by hand; the other QBaseInfo hooks are overrides of the
    // base class.
    QBaseInfo->afterInsert = [this](db::DataSet& set) { QBaseInfoAfterInsert(set); };

    Splitter1 = splitClientArea();

    DBGrid1 = new ui::DbGrid(dsBaseInfo, {ui::GridColumn{QStringLiteral("fName"), kNameCaption, 82}}, Splitter1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setMinimumWidth(129);

    auto* panel = new QFrame(Splitter1);
    panel->setFrameShape(QFrame::StyledPanel);
    Panel2 = panel;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(10, 12, 10, 10);
    grid->setVerticalSpacing(8);
    Label1 = new QLabel(QStringLiteral("单位名称："), Panel2);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBEdit2 = new ui::DbEdit(dsBaseInfo, QStringLiteral("fName"), Panel2);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    Label2 = new QLabel(QStringLiteral("备    注："), Panel2);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    DBMemo1 = new ui::DbMemo(dsBaseInfo, QStringLiteral("fNotes"), Panel2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DBEdit2, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(DBMemo1, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The grid gets its 129-pixel minimum and the panel the rest. With stretch factors 0 and 1,
    // only the panel grows when the window widens.
    Splitter1->setSizes({129, width() - 129});

    // The lookup column is ten average characters plus 8 pixels wide, e.g. 7-pixel characters give
    // 78.
    wwLookupDlg.Selected = {ui::GridColumn{QStringLiteral("fName"), kNameCaption, fontMetrics().averageCharWidth() * 10 + 8}};

    // The list is loaded as the window is built, before FormCreate.
    QBaseInfo->open();
    FormCreate();
}

void TfrmBaseUnits::QBaseInfoAfterOpen(db::DataSet& DataSet)
{
    // Captions for the fields. fNotes is hidden from lists even though the memo still edits it.
    DataSet.field(QStringLiteral("fName")).displayLabel = kNameCaption;
    db::Field& notes = DataSet.field(QStringLiteral("fNotes"));
    notes.displayLabel = QStringLiteral("备注");
    notes.visible = false;
}

void TfrmBaseUnits::QBaseInfoBeforePost(db::DataSet& DataSet)
{
    // Only an empty string fails here; a name made of spaces passes this check.
    if (DataSet.field(QStringLiteral("fName")).asString().isEmpty()) {
        ui::Messages::instance().plain(this, kEmptyName);
        db::abortSilently();
    }
    // The base class's own checks run after the name check.
    TfrmBaseInfoBase::QBaseInfoBeforePost(DataSet);
}

void TfrmBaseUnits::QBaseInfoAfterInsert(db::DataSet&)
{
    // A new record starts with the cursor in the name edit.
    DBEdit2->setFocus();
}

QWidget* TfrmBaseUnits::FirstField()
{
    return DBEdit2;
}

void TfrmBaseUnits::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    const bool editing = QBaseInfo->isEditing();
    // Every edit and memo on Panel2 follows the set's editing state, so typing into the fields is
    // possible only while QBaseInfo reports editing.
    for (ui::DbEdit* edit : Panel2->findChildren<ui::DbEdit*>())
        edit->setReadOnly(!editing);
    for (ui::DbMemo* memo : Panel2->findChildren<ui::DbMemo*>())
        memo->setReadOnly(!editing);
}

void TfrmBaseUnits::FormClose(CloseAction& Action)
{
    TfrmBaseInfoBase::FormClose(Action);
    // The host's frmBaseUnits slot is cleared only after the base class's close has run.
    windowHost().windowSlot(QStringLiteral("frmBaseUnits")) = nullptr;
}
