/*
 * Builds the criteria dialog's frame: a styled panel for a descendant's criteria, with OK, Cancel
 * and Clear right-aligned below it. Each click is routed through ui::guarded to a virtual handler.
 * Closing only hides the dialog. showTopLevel makes it a fixed-size dialog of the owner's window,
 * centred over that window. Esc presses Cancel, and an Enter no control took presses the focused
 * button or OK.
 */
#include "LookupBase.h"

#include "EnterMovesOn.h"
#include "Messages.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmLookupBase::TfrmLookupBase(const QString& formName, QWidget* owner) : TfrmBase(formName, owner)
{
    setWindowTitle(QStringLiteral("所有查询条件窗体的基类"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    bitbtnOk = new QPushButton(QStringLiteral("确定"), this);
    bitbtnOk->setObjectName(QStringLiteral("bitbtnOk"));
    bitbtnOk->setDefault(true);
    bitbtnClose = new QPushButton(QStringLiteral("取消"), this);
    bitbtnClose->setObjectName(QStringLiteral("bitbtnClose"));
    bitbtnClear = new QPushButton(QStringLiteral("清除"), this);
    bitbtnClear->setObjectName(QStringLiteral("bitbtnClear"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitbtnOk);
    buttons->addWidget(bitbtnClose);
    buttons->addWidget(bitbtnClear);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives the criteria panel all the height that the button row leaves.
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);

    // The buttons come before the criteria in tab order.
    setTabOrder(bitbtnOk, bitbtnClose);
    setTabOrder(bitbtnClose, bitbtnClear);

    // Handlers are virtual; a click reaches the descendant's override.
    connect(bitbtnOk, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { bitbtnOkClick(); }); });
    connect(bitbtnClose, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { bitbtnCloseClick(); }); });
    connect(bitbtnClear, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { bitbtnClearClick(); }); });
}

void TfrmLookupBase::bitbtnCloseClick()
{
    // A descendant that overrides this handler decides on its own whether the dialog closes.
    close();
}

void TfrmLookupBase::FormClose(CloseAction&)
{
    // Nothing: the close only hides the dialog, which keeps its criteria.
}

void TfrmLookupBase::showTopLevel()
{
    QWidget* over = owner() ? owner()->window() : nullptr;
    // Reparenting happens only when the parent or the dialog flag differs, since setParent hides
    // the widget and replaces its flags.
    if (parentWidget() != over || !(windowFlags() & Qt::Dialog))
        setParent(over, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed to the current size, grown to at least the size hint.
    setFixedSize(size().expandedTo(sizeHint()));
    // The dialog is centred over the owner's window frame. Without an owner it is centred on the
    // primary screen's available area.
    QRect within = over ? over->frameGeometry()
                        : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                            : QRect());
    QRect frame = frameGeometry();
    frame.moveCenter(within.center());
    move(frame.topLeft());
    show();
    raise();
    activateWindow();
}

void TfrmLookupBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc goes through bitbtnClose->click, so a descendant's bitbtnCloseClick override runs
        // just as for a mouse click. Esc with a modifier falls through to the base.
        bitbtnClose->click();
        return;
    }
    // Enter that no control took: a focused button presses itself, anything else the default button.
    if (ui::isEnterKey(event)) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        (button && button->isEnabled() ? button : bitbtnOk)->click();
        return;
    }
    TfrmBase::keyPressEvent(event);
}
