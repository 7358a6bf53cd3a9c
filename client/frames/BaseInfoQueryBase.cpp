/*
 * Builds a query window's tool bar of seven actions over QQuery and dsQuery. Each action calls a
 * virtual handler through ui::guarded, so a descendant changes behaviour by overriding it. The
 * descendant sets QQuery's statement and then calls FormCreate to open it. The move actions call
 * the data set's first, prior, next and last directly.
 */
#include "BaseInfoQueryBase.h"

#include "DataSet.h"
#include "DataSource.h"
#include "FrameHost.h"
#include "Messages.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

// Members are built in declaration order, and QQuery is declared before dsQuery, so dsQuery
// receives a constructed data set.
TfrmBaseInfoQueryBase::TfrmBaseInfoQueryBase(const QString& formName, QWidget* owner)
    : TfrmQueryBase(formName, owner), ToolBar(new QToolBar(this)), QQuery(new db::DataSet(frameHost().connection(), this)),
      dsQuery(new db::DataSource(QQuery, this))
{
    setWindowTitle(QStringLiteral("基础资料查询窗体的基类"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With auto-edit off, typing into a bound control does not put QQuery into edit.
    dsQuery->setAutoEdit(false);
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key, void (TfrmBaseInfoQueryBase::*handler)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(caption);
        a->setShortcut(key);
        // Shortcuts work only while the focus is in this window or one of its children, so F2 to
        // F5 in two open windows do not clash.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    acPrint = action("acPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), &TfrmBaseInfoQueryBase::acPrintExecute);
    acFirst = action("acFirst", QStringLiteral("首条"), QKeySequence(Qt::Key_F2), &TfrmBaseInfoQueryBase::acFirstExecute);
    acPrior = action("acPrior", QStringLiteral("上条"), QKeySequence(Qt::Key_F3), &TfrmBaseInfoQueryBase::acPriorExecute);
    acNext = action("acNext", QStringLiteral("下条"), QKeySequence(Qt::Key_F4), &TfrmBaseInfoQueryBase::acNextExecute);
    acLast = action("acLast", QStringLiteral("末条"), QKeySequence(Qt::Key_F5), &TfrmBaseInfoQueryBase::acLastExecute);
    acFind = action("acFind", QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmBaseInfoQueryBase::acFindExecute);
    acExit = action("acExit", QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), &TfrmBaseInfoQueryBase::acExitExecute);
    ToolBar->addAction(acPrint);
    ToolBar->addSeparator();
    for (QAction* a : {acFirst, acPrior, acNext, acLast})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(acFind);
    ToolBar->addSeparator();
    ToolBar->addAction(acExit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
}

void TfrmBaseInfoQueryBase::FormCreate()
{
    // Calling it again on an open query leaves the current rows in place.
    if (!QQuery->isActive())
        QQuery->open();
}

void TfrmBaseInfoQueryBase::acFirstExecute()
{
    QQuery->first();
}

void TfrmBaseInfoQueryBase::acPriorExecute()
{
    QQuery->prior();
}

void TfrmBaseInfoQueryBase::acNextExecute()
{
    QQuery->next();
}

void TfrmBaseInfoQueryBase::acLastExecute()
{
    QQuery->last();
}

void TfrmBaseInfoQueryBase::acExitExecute()
{
    closeForm();
}
