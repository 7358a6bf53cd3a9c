/*
 * Builds the bill-import window. Master and detail datasets run on the host's connection, with the
 * detail following the master through dsMaster. Both are shown in two grids split vertically under
 * a toolbar. Each toolbar action calls a virtual handler that a descendant can replace, and the
 * navigation buttons are recomputed on every data change of the master. The window is shown as a
 * top-level window, not an MDI child.
 */
#include "ImportBase.h"
#include "FrameHost.h"

#include "ActionList.h"
#include "DbGrid.h"

#include <QFontMetrics>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The picture the bill windows show for 引入.
constexpr int kImportImage = 13;

} // namespace

TfrmImportBase::TfrmImportBase(const QString& formName, QWidget* owner)
    : TfrmBase(formName, owner),
      QMaster(new db::DataSet(frameHost().connection(), this)),
      dsMaster(new db::DataSource(QMaster, this)),
      QDetail(new db::DataSet(frameHost().connection(), this)),
      dsDetail(new db::DataSource(QDetail, this)),
      QProducts(new db::DataSet(frameHost().connection(), this))
{
    setWindowTitle(QStringLiteral("单据引入窗体的基类"));
    setMdiChild(false);
    resize(760, 520);

    // Read-only lists: nothing here starts an edit.
    dsMaster->setAutoEdit(false);
    dsDetail->setAutoEdit(false);
    // The detail tracks the master's current row through dsMaster. The dataChanged connection on
    // the same source keeps the buttons in step with each move.
    QDetail->setMasterSource(dsMaster);
    connect(dsMaster, &db::DataSource::dataChanged, this, [this] { dsMasterDataChange(); });

    ALToolbar = new ui::ActionList(this);
    acFirst = ALToolbar->add(QStringLiteral("acFirst"), QStringLiteral("首条"), {}, ui::ImageList::First);
    acPrior = ALToolbar->add(QStringLiteral("acPrior"), QStringLiteral("上条"), {}, ui::ImageList::Prior);
    acNext = ALToolbar->add(QStringLiteral("acNext"), QStringLiteral("下条"), {}, ui::ImageList::Next);
    acLast = ALToolbar->add(QStringLiteral("acLast"), QStringLiteral("未条"), {}, ui::ImageList::Last);
    acImport = ALToolbar->add(QStringLiteral("acImport"), QStringLiteral("引入"), {}, kImportImage);
    acExit = ALToolbar->add(QStringLiteral("acExit"), QStringLiteral("关闭"), {}, ui::ImageList::Close);
    // Each lambda calls a virtual method, so a descendant's override is the one that runs.
    acFirst->setHandler([this] { acFirstExecute(); });
    acPrior->setHandler([this] { acPriorExecute(); });
    acNext->setHandler([this] { acNextExecute(); });
    acLast->setHandler([this] { acLastExecute(); });
    acImport->setHandler([this] { acImportExecute(); });
    acExit->setHandler([this] { acExitExecute(); });

    ToolBar1 = ALToolbar->buildToolBar(
        this, {QStringLiteral("acFirst"), QStringLiteral("acPrior"), QStringLiteral("acNext"),
               QStringLiteral("acLast"), QStringLiteral("-"), QStringLiteral("acImport"), QStringLiteral("-"),
               QStringLiteral("acExit")});
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    wwDGMaster = new ui::DbGrid(Splitter1);
    wwDGMaster->setObjectName(QStringLiteral("wwDGMaster"));
    wwDGMaster->setDataSource(dsMaster);
    wwDGDetail = new ui::DbGrid(Splitter1);
    wwDGDetail->setObjectName(QStringLiteral("wwDGDetail"));
    wwDGDetail->setDataSource(dsDetail);
    Splitter1->addWidget(wwDGMaster);
    Splitter1->addWidget(wwDGDetail);
    // Equal stretch factors give the two grids equal shares of any extra height.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter1, 1);
}

int TfrmImportBase::charsWide(int characters) const
{
    const QFontMetrics metrics(font());
    // The width is n digit zeros plus 8 pixels. For example, at 7 pixels per '0', 10 characters
    // give 78.
    return characters * metrics.horizontalAdvance(QLatin1Char('0')) + 8;
}

void TfrmImportBase::FormCreate()
{
    // Each dataset opens only if it is not already open, so one opened earlier keeps its current
    // rows. The buttons are then set explicitly.
    if (!QMaster->isActive())
        QMaster->open();
    if (!QDetail->isActive())
        QDetail->open();
    dsMasterDataChange();
}

void TfrmImportBase::acFirstExecute()
{
    QMaster->first();
}

void TfrmImportBase::acPriorExecute()
{
    QMaster->prior();
}

void TfrmImportBase::acNextExecute()
{
    QMaster->next();
}

void TfrmImportBase::acLastExecute()
{
    QMaster->last();
}

void TfrmImportBase::acExitExecute()
{
    // close() goes through closeEvent, so CloseQuery and FormClose still decide what happens.
    close();
}

void TfrmImportBase::dsMasterDataChange()
{
    acFirst->setEnabled(canMoveBack(*QMaster));
    acLast->setEnabled(canMoveOn(*QMaster));
    // Prior copies First and Next copies Last, since each pair tests the same direction.
    acPrior->setEnabled(acFirst->isEnabled());
    acNext->setEnabled(acLast->isEnabled());
}
