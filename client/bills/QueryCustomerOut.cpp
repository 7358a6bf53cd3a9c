/*
 * Shows one delivery note in a window where nothing can be edited, and keeps a single shared
 * viewer in frmQueryCustomerOut. The constructor hides the delivery-note window's editing actions
 * and puts a read-only fID box into the top panel. showNote builds the viewer only when
 * frmQueryCustomerOut is empty. It then binds the master query to the one note and reopens QDetail
 * after QMaster. FormClose empties the shared pointer, so the next showNote builds a new viewer.
 */
#include "QueryCustomerOut.h"

#include "ActionList.h"
#include "DbControls.h"

#include <QGridLayout>
#include <QHBoxLayout>

QPointer<TfrmQueryCustomerOut> frmQueryCustomerOut;

namespace {

const QString kCaption = QStringLiteral("送货单查询");
// The signed-back notes, until a report window points the viewer at one note.
const QString kSignedBackSql = QStringLiteral("Select * from vCustomerOut where fSubmitFlag=TRUE");
const QString kOneNoteSql = QStringLiteral("Select * from vCustomerOut where fID = :FID");

} // namespace

TfrmQueryCustomerOut::TfrmQueryCustomerOut(QWidget* owner)
    : TfrmCustomerOut(QStringLiteral("frmQueryCustomerOut"), kSignedBackSql, owner)
{
    setWindowTitle(kCaption);
    for (ui::Action* a : {acNew, acModify, acDelete, acSave, acCancel, acAddLine, acDelLine})
        a->setVisible(false);

    wwDBEdit6 = new ui::DbEdit(dsMaster, QStringLiteral("fID"), pnlTop);
    wwDBEdit6->setObjectName(QStringLiteral("wwDBEdit6"));
    wwDBEdit6->setReadOnly(true);
    wwDBEdit6->setFocusPolicy(Qt::NoFocus);
    wwDBEdit6->setMaximumWidth(90);
    auto* top = static_cast<QGridLayout*>(pnlTop->layout());
    // The box is placed only when the cell at row 0, column 2 holds a horizontal layout. Index 1
    // puts it after that row's first item; otherwise the box exists but is not laid out.
    if (QLayoutItem* cell = top->itemAtPosition(0, 2))
        if (auto* number = qobject_cast<QHBoxLayout*>(cell->layout()))
            number->insertWidget(1, wwDBEdit6);
}

TfrmQueryCustomerOut* TfrmQueryCustomerOut::showNote(QWidget* owner, const QString& idText)
{
    if (!frmQueryCustomerOut) {
        auto* viewer = new TfrmQueryCustomerOut(owner);
        // frmQueryCustomerOut stays empty on failure, so the next call tries to build the viewer
        // again.
        if (viewer->creationFailed())
            return nullptr; // it said so and is on its way out
        frmQueryCustomerOut = viewer;
    }
    TfrmQueryCustomerOut* viewer = frmQueryCustomerOut;
    // The id is bound; a text that is no number finds no note.
    bool number = false;
    // The text is trimmed before the conversion, so " 42 " finds note 42, while "42a" fails and
    // binds a null Int that matches no fID.
    const int id = idText.trimmed().toInt(&number);
    viewer->QMaster->close();
    viewer->QMaster->setSql(kOneNoteSql);
    viewer->QMaster->param(QStringLiteral("FID")).value = number ? QVariant(id) : QVariant(QMetaType(QMetaType::Int));
    viewer->QMaster->open();
    viewer->QDetail->close();
    viewer->QDetail->open();
    viewer->showForm();
    viewer->lower();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

void TfrmQueryCustomerOut::FormClose(CloseAction& action)
{
    TfrmCustomerOut::FormClose(action);
    // The pointer is cleared only while it still names this window.
    if (frmQueryCustomerOut == this)
        frmQueryCustomerOut = nullptr;
}
