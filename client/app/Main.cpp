/*
 * Provides the main window: an MDI area with a painted backdrop, menus, a toolbar, and a status
 * bar with a clock. Each window activation tries the database connection again. Each log-in
 * command asks open windows to save, reconnects, runs the log-in dialog modally and checks the
 * code and password against tuser. A successful check enables the menus. The task menu items share
 * openForm, which looks its command up in the OpenCommand table by handler name and either brings
 * an open window forward or builds a new one. Closing asks each child first, then closes the
 * frames, asks the user and ends the program.
 */
#include "Main.h"

#include "DataModules.h"
#include "Enter.h"
#include "Globals.h"
#include "Messages.h"
#include "ChildMnemonics.h"
#include "Mdi.h"
#include "MdiWindowActions.h"
#include "Qxgl.h"
#include "frames/Texts.h"
#include "bills/CustomerOut.h"
#include "Database.h"
#include "frames/FormBase.h"
#include "masterdata/Area.h"
#include "masterdata/BaseCustomer.h"
#include "masterdata/BaseProduct.h"
#include "masterdata/CompanyInfo.h"
#include "masterdata/ProductType.h"
#include "masterdata/Salesmen.h"
#include "erp/Ufckmx.h"
#include "reports/Dzd.h"
#include "reports/Fhmx.h"
#include "reports/Shtj.h"
#include "reports/QueryStore.h"
#include "reports/Tkmx.h"
#include "reports/Tmcx.h"
#include "masterdata/Units.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLinearGradient>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kConnectFirst = QStringLiteral("请您先连接数据库，再登录系统！");
const QString kErrorCaption = QStringLiteral("错误");
const QString kOperatorPrefix = QStringLiteral("[操作员] ");
const QString kExitQuestion = QStringLiteral("您确定要退出当前系统吗？");
const QString kTooManyTries = QStringLiteral("您输入错误密码已超过3次，您无权进入系统，谢谢！");
const QString kCredit = QStringLiteral("Brimvale 软件 · 技术支持");

// The MDI area with the main window's background picture, drawn to its size.
class Backdrop : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    // The gradient spans the whole viewport while the fill is clipped to the damaged rect, so
    // partial repaints line up with the rest. The title's pixel size is a twelfth of the height
    // but at least 24: a 600 px viewport gives 50 px, and 240 px or less gives 24.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        QLinearGradient shade(area.topLeft(), area.bottomRight());
        shade.setColorAt(0.0, QColor(228, 238, 250));
        shade.setColorAt(0.6, QColor(184, 208, 234));
        shade.setColorAt(1.0, QColor(150, 182, 218));
        painter.fillRect(event->rect(), shade);
        QFont font = painter.font();
        font.setPixelSize(std::max(24, area.height() / 12));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 150));
        painter.drawText(area.adjusted(0, 0, -40, -30), Qt::AlignRight | Qt::AlignBottom, texts::productTitle);
    }
};

// Every icon is drawn on a 32×32 transparent pixmap with antialiasing, which matches the toolbar's
// 32×32 icon size.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

} // namespace

// A delivery note: a sheet with its lines and the maroon title bar of the note window.
QIcon programIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 2, 22, 28), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 0, 0));
        p.drawRect(QRectF(8, 5, 16, 5));
        p.setBrush(QColor(40, 96, 168));
        // y takes the values 13, 17, 21 and 25, giving four lines under the title bar.
        for (int y = 13; y <= 25; y += 4)
            p.drawRect(QRectF(8, y, 16, 1.8));
    });
}

namespace {

QIcon loginIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 96, 168));
        p.drawEllipse(QRectF(10, 3, 12, 12));
        QPainterPath body;
        body.moveTo(4, 30);
        body.cubicTo(4, 18, 28, 18, 28, 30);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(232, 176, 40));
        p.drawEllipse(QRectF(20, 18, 8, 8));
        p.drawRect(QRectF(23, 24, 2.5, 7));
    });
}

QIcon exitIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(110, 70, 40), 2));
        p.setBrush(QColor(196, 140, 88));
        p.drawRect(QRectF(5, 3, 16, 26));
        p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(15, 16), QPointF(29, 16));
        p.drawLine(QPointF(24, 11), QPointF(29, 16));
        p.drawLine(QPointF(24, 21), QPointF(29, 16));
    });
}

// A status pane as wide as its design asks where the screen has room, and no narrower than its
// text where it has not, so the bar never makes the window wider than a small screen.
class StatusPane : public QLabel {
public:
    StatusPane(int width, QWidget* parent) : QLabel(parent), width_(width) {}
    // The pane asks for its design width unless its text needs more. With width_ 345, a 500 px
    // text asks for 500 and a 100 px text asks for 345.
    QSize sizeHint() const override
    {
        const QSize own = QLabel::sizeHint();
        return {std::max(own.width(), width_), own.height()};
    }
    // The minimum is the text's width capped at max(width_, 40). The cap keeps a long text from
    // forcing the window wider. A pane with width_ 0 may therefore shrink to 40 px.
    QSize minimumSizeHint() const override
    {
        // A hint longer than the pane is cut at its edge.
        const QSize own = QLabel::minimumSizeHint();
        return {std::min(own.width(), std::max(width_, 40)), own.height()};
    }

private:
    int width_;
};

// A control's hint stays in the status bar only while the pointer is on the control. Leaving it
// clears the hint; so does the control going away under the pointer (hidden, or destroyed with a
// window closed by its own button), which Qt does not report as leaving.
class HintKeeper : public QObject {
public:
    // Installed on the whole application so it sees every widget's events. It is parented to the
    // bar, so it is destroyed along with the bar.
    explicit HintKeeper(QStatusBar* bar) : QObject(bar), bar_(bar) { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // QStatusTipEvent is sent to the control and then to each parent. Only the widget whose
        // own statusTip equals the tip is followed. Skipping the current source keeps repeat tips
        // from re-arming the destroyed connection.
        case QEvent::StatusTip: {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            auto* control = qobject_cast<QWidget*>(watched);
            // The event climbs to the main window; the control it started at is the one that bears it.
            if (control && !tip.isEmpty() && control->statusTip() == tip && control != source_)
                follow(control, tip);
            break;
        }
        // Leaving or hiding matters only for the control being followed; the same events from
        // other widgets are ignored.
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::HideToParent:
            if (watched == source_)
                clear();
            break;
        default:
            break;
        }
        // The filter only watches and never consumes an event.
        return false;
    }

private:
    void follow(QWidget* control, const QString& tip)
    {
        // The previous control's destroyed connection is dropped first. Otherwise that control's
        // later destruction would clear a newer tip.
        disconnect(gone_);
        source_ = control;
        tip_ = tip;
        gone_ = connect(control, &QObject::destroyed, this, [this] { clear(); });
    }
    void clear()
    {
        disconnect(gone_);
        source_ = nullptr;
        // The bar is cleared only while it still shows this tip, so a message that something else
        // set afterwards stays.
        if (!tip_.isEmpty() && bar_->currentMessage() == tip_)
            bar_->clearMessage();
        tip_.clear();
    }

    QStatusBar* bar_;
    // A QPointer, so it turns null once the control is destroyed and a later Leave or Hide can't
    // match a stale address.
    QPointer<QWidget> source_;
    QString tip_;
    QMetaObject::Connection gone_;
};

QWidget* newUserWindow()
{
    return new TQXGL_F;
}

// Each entry is looked up by its first string, which is the handler name that the click methods
// below pass to openForm.
QList<OpenCommand> buildOpenCommands()
{
    return {
        {"N23Click", "frmBaseProductType", "frmBaseProductType", true, true, [] { return new TfrmBaseProductType; }},
        {"N7Click", "frmBaseProduct", "frmBaseProduct", true, true, [] { return new TfrmBaseProduct; }},
        {"N22Click", "frmbasearea", "frmBaseArea", true, true, [] { return new TfrmBaseArea; }},
        {"N12Click", "frmBaseCustomer", "frmBaseCustomer", true, true, [] { return new TfrmBaseCustomer; }},
        {"N20Click", "bmszform", "bmszform", true, true, [] { return new Tbmszform; }},
        {"N11Click", "frmbaseunits", "frmBaseUnits", true, true, [] { return new TfrmBaseUnits; }},
        {"N14Click", "frmBaseCompanyInfo", "frmBaseCompanyInfo", true, true, [] { return new TfrmBaseCompanyInfo; }},
        {"N13Click", "frmCustomerOut", "frmCustomerOut", true, false, [] { return new TfrmCustomerOut; }},
        {"N26Click", "fhmxform", "fhmxform", true, true, [] { return new Tfhmxform; }},
        {"N15Click", "frmdzd", "frmdzd", true, true, [] { return new Tfrmdzd; }},
        {"N18Click", "frmshtj", "frmshtj", true, true, [] { return new Tfrmshtj; }},
        {"N21Click", "tkmxform", "tkmxform", true, true, [] { return new Ttkmxform; }},
        {"N19Click", "frmQueryStore", "frmQueryStore", false, true, [] { return new TfrmQueryStore; }},
        {"N16Click", "QXGL_F", "QXGL_F", true, false, newUserWindow},
        {"N24Click", "tmcxform", "tmcxform", true, true, [] { return new Ttmcxform; }},
        {"N25Click", "ufckmxform", "ufckmxform", true, true, [] { return new Tufckmxform; }},
    };
}

} // namespace

const QList<OpenCommand>& openCommands()
{
    // Built once, on the first call, and shared by every openForm.
    static const QList<OpenCommand> commands = buildOpenCommands();
    return commands;
}

Tfrmmain::Tfrmmain(QWidget* parent) : QMainWindow(parent), mdiArea_(new Backdrop(this)), clock_(new QTimer(this))
{
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("Brimvale ") + texts::productTitle + QStringLiteral("(V 090603)"));
    setContextMenuPolicy(Qt::NoContextMenu);
    mdiArea_->setObjectName(QStringLiteral("Image1"));
    mdiArea_->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(mdiArea_);
    // Created before createMenus, because windowItem reads its cascade, tile and minimize actions.
    ActionList1 = new ui::MdiWindowActions(mdiArea_, this);
    new ui::ChildMnemonics(mdiArea_);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));

    createMenus();
    createToolBar();
    createStatusBar();
}

Tfrmmain::~Tfrmmain()
{
    // The task windows still to go with this one must not reach a main window half destroyed.
    if (frmmain == this)
        frmmain = nullptr;
}

void Tfrmmain::createMenus()
{
    // A null handler leaves the action unconnected; windowItem relies on this. Every other handler
    // runs inside ui::guarded.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, void (Tfrmmain::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (handler)
            connect(action, &QAction::triggered, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
        return action;
    };
    auto submenu = [this](QMenu* parent, const char* name, const QString& caption) {
        QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };

    QMenu* file = submenu(nullptr, "File1", QStringLiteral("系统管理(&S)"));
    File1 = file->menuAction();
    N17 = item(file, "N17", QStringLiteral("登录"), &Tfrmmain::N17Click);
    N16 = item(file, "N16", QStringLiteral("用户设置"), &Tfrmmain::N16Click);
    // N16 becomes visible after a successful CheckLogin. Nothing in this file shows N10.
    N16->setVisible(false);
    N10 = item(file, "N10", QStringLiteral("数据备份"), &Tfrmmain::N10Click);
    N10->setVisible(false);
    N3 = file->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    FileExitItem = item(file, "FileExitItem", QStringLiteral("退出"), &Tfrmmain::FileExitItemClick);

    QMenu* basics = submenu(nullptr, "N9", QStringLiteral("基础信息(&B)"));
    N9 = basics->menuAction();
    // N9, J1 and R1 start disabled, and CheckLogin enables them. A later failed log-in leaves them
    // as they are.
    N9->setEnabled(false);
    N23 = item(basics, "N23", QStringLiteral("产品类别"), &Tfrmmain::N23Click);
    N7 = item(basics, "N7", QStringLiteral("产品资料"), &Tfrmmain::N7Click);
    N22 = item(basics, "N22", QStringLiteral("区域设置"), &Tfrmmain::N22Click);
    N12 = item(basics, "N12", QStringLiteral("客户资料"), &Tfrmmain::N12Click);
    N20 = item(basics, "N20", QStringLiteral("业务员资料"), &Tfrmmain::N20Click);
    N11 = item(basics, "N11", QStringLiteral("计量单位"), &Tfrmmain::N11Click);
    N14 = item(basics, "N14", QStringLiteral("企业信息"), &Tfrmmain::N14Click);

    QMenu* bills = submenu(nullptr, "J1", QStringLiteral("送货单管理(&J)"));
    J1 = bills->menuAction();
    J1->setEnabled(false);
    N13 = item(bills, "N13", QStringLiteral("送货单"), &Tfrmmain::N13Click);

    QMenu* reports = submenu(nullptr, "R1", QStringLiteral("报表管理[R]"));
    R1 = reports->menuAction();
    R1->setEnabled(false);
    N26 = item(reports, "N26", QStringLiteral("送货明细"), &Tfrmmain::N26Click);
    N15 = item(reports, "N15", QStringLiteral("对帐单"), &Tfrmmain::N15Click);
    N18 = item(reports, "N18", QStringLiteral("送货统计表"), &Tfrmmain::N18Click);
    N21 = item(reports, "N21", QStringLiteral("退库明细"), &Tfrmmain::N21Click);
    N21->setVisible(false);
    N19 = item(reports, "N19", QStringLiteral("库存明细"), &Tfrmmain::N19Click);
    N19->setVisible(false);

    // The window commands keep their own captions and follow the standard actions' enabling.
    QMenu* windows = submenu(nullptr, "N1", QStringLiteral("窗口(&W)"));
    N1 = windows->menuAction();
    // The enabled state is copied once at creation, because enabledChanged only reports later
    // changes. From then on each item forwards its trigger to the standard action and follows its
    // enabling.
    auto windowItem = [&](const char* name, const QString& caption, QAction* standard) {
        QAction* action = item(windows, name, caption, nullptr);
        action->setEnabled(standard->isEnabled());
        connect(action, &QAction::triggered, standard, &QAction::trigger);
        connect(standard, &QAction::enabledChanged, action, &QAction::setEnabled);
        return action;
    };
    N2 = windowItem("N2", QStringLiteral("层叠窗口（&C）"), ActionList1->cascade());
    N4 = windowItem("N4", QStringLiteral("纵向平铺窗口（&Z）"), ActionList1->tileVertical());
    N5 = windowItem("N5", QStringLiteral("横向平铺窗口（&H）"), ActionList1->tileHorizontal());
    N6 = windowItem("N6", QStringLiteral("全部最小化（&M）"), ActionList1->minimizeAll());
}

void Tfrmmain::createToolBar()
{
    CoolBar1 = addToolBar(QStringLiteral("CoolBar1"));
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setMovable(false);
    CoolBar1->setFloatable(false);
    CoolBar1->setIconSize(QSize(32, 32));
    CoolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    CoolBar1->setMinimumHeight(52);

    auto button = [this](const char* name, const QString& caption, const QIcon& icon, void (Tfrmmain::*handler)()) {
        QAction* action = CoolBar1->addAction(icon, caption);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(caption);
        action->setStatusTip(caption);
        connect(action, &QAction::triggered, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
        // The tool button created for the action gets the action's name and a 67×52 minimum, which
        // matches the bar's 52 px minimum height.
        if (QWidget* widget = CoolBar1->widgetForAction(action)) {
            widget->setObjectName(QLatin1String(name));
            widget->setMinimumSize(67, 52);
        }
        return action;
    };
    CoolBar1->addSeparator();
    ToolButton5 = button("ToolButton5", QStringLiteral("操作员登录"), loginIcon(), &Tfrmmain::ToolButton5Click);
    CoolBar1->addSeparator();
    Exit5 = button("Exit5", QStringLiteral("退出系统"), exitIcon(), &Tfrmmain::Exit5Click);
    CoolBar1->addSeparator();
}

void Tfrmmain::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    bar->setStyleSheet(QStringLiteral("QStatusBar, QStatusBar QLabel { color: navy; }"));
    auto pane = [bar](const char* name, int width, bool permanent) {
        auto* label = new StatusPane(width, bar);
        label->setObjectName(QLatin1String(name));
        label->setFrameShape(QFrame::StyledPanel);
        if (permanent)
            bar->addPermanentWidget(label);
        else
            bar->addWidget(label, 1);
        return label;
    };
    // Only RzStatusPane1 is a normal widget, with stretch 1, so it takes the width left over. The
    // permanent panes sit on the right at their design widths.
    RzStatusPane1 = pane("RzStatusPane1", 9, false);
    RzClockStatus1 = pane("RzClockStatus1", 192, true);
    RzClockStatus1->setAlignment(Qt::AlignCenter);
    // The lock states cannot be read portably; the panes name the keys.
    RzKeyStatus1 = pane("RzKeyStatus1", 0, true);
    RzKeyStatus1->setText(QStringLiteral("NUM"));
    RzKeyStatus2 = pane("RzKeyStatus2", 179, true);
    RzKeyStatus2->setText(QStringLiteral("CAPS"));
    RzStatusPane3 = pane("RzStatusPane3", 248, true);
    RzStatusPane2 = pane("RzStatusPane2", 345, true);
    RzStatusPane2->setText(kCredit);
    new HintKeeper(bar);

    auto tick = [this] { RzClockStatus1->setText(clockText(QDateTime::currentDateTime())); };
    connect(clock_, &QTimer::timeout, this, tick);
    clock_->start(1000);
    // The first tick runs at once, so the clock pane is filled before the timer's first timeout a
    // second later.
    tick();
}

QString Tfrmmain::clockText(const QDateTime& moment)
{
    // A fixed Chinese locale, so weekday and month words don't depend on QLocale's default.
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString(moment, QStringLiteral("yyyy年MM月dd日 dddd HH:mm:ss"));
}

QMdiSubWindow* Tfrmmain::addMdiChild(QWidget* window)
{
    // The frame is not freed on its own close: a window that only hides keeps it.
    auto* frame = new QMdiSubWindow;
    frame->setWidget(window);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // A click on a tool button, the frame or the background must leave the focus in the control
    // the user was in: taking it would run that control's check before 取消 or 关闭 could act.
    frame->setFocusPolicy(Qt::NoFocus);
    mdiArea_->addSubWindow(frame);
    // Because the frame no longer deletes itself on close, it is removed here when the window
    // itself is destroyed.
    connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
    return frame;
}

bool Tfrmmain::ExistForm(const QString& Name) const
{
    return ui::findMdiChild(mdiArea_, Name) != nullptr;
}

bool Tfrmmain::event(QEvent* event)
{
    // Every activation is routed to FormActivate inside ui::guarded before normal event handling.
    if (event->type() == QEvent::WindowActivate)
        ui::guarded(this, [this] { FormActivate(); });
    return QMainWindow::event(event);
}

void Tfrmmain::FormActivate()
{
    // The connection message itself re-activates the window; one attempt at a time.
    if (activating_ || applicationTerminating())
        return;
    // The rollback clears activating_ even when connecting throws.
    QScopedValueRollback<bool> guard(activating_, true);
    connectOrTerminate(reconnectADOCon);
}

bool Tfrmmain::connectOrTerminate(const std::function<void()>& reconnect)
{
    // Pending changes are sampled before and after the reconnect. The program ends only if neither
    // sample found any, so work that was pending when the attempt began still keeps it alive.
    const bool unsaved = hasUnsavedWork();
    try {
        reconnect();
        return true;
    } catch (const ConnectFailed& e) {
        // The failure is also written to stderr, ahead of the box.
        QTextStream(stderr) << kConnectFirst << ' ' << e.message() << Qt::endl;
        // Connecting again cannot help there: the box says what must be done instead.
        if (e.fileAbandoned())
            ui::Messages::instance().box(this, e.message(), kErrorCaption, ui::Icon::Error, ui::Button::Ok);
        else
            ui::Messages::instance().box(this, kConnectFirst, kErrorCaption, ui::Icon::Warning, ui::Button::Ok,
                                         e.message());
        // Ending now would throw away what the user has not saved yet; the program stays, and the
        // next activation tries the database again.
        if (!unsaved && !hasUnsavedWork())
            terminateApplication(EXIT_FAILURE);
        return false;
    }
}

bool Tfrmmain::hasUnsavedWork() const
{
    // DM and dmClient are null-checked because closeAllWindows deletes them and leaves them null.
    return (DM && DM->ADOCon->hasPendingChanges()) || (dmClient && dmClient->adocnClothing->hasPendingChanges());
}

bool Tfrmmain::askWindowsToSave()
{
    // The list holds visible MDI children plus every other visible top-level window, kept as
    // QPointers because a save query may close or delete a window. Only ClosingGuard windows are
    // asked, and the first refusal stops the log-in.
    QList<QPointer<QWidget>> windows;
    for (QMdiSubWindow* frame : mdiArea_->subWindowList())
        if (!frame->isHidden() && frame->widget())
            windows << frame->widget();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            windows << window;
    for (const QPointer<QWidget>& window : windows) {
        auto* guard = window ? dynamic_cast<ClosingGuard*>(window.data()) : nullptr;
        if (guard && !guardedCloseQuery(window, [guard] { return guard->CheckSaved(); }))
            return false;
    }
    return true;
}

void Tfrmmain::N17Click()
{
    // Reconnecting closes every dataset: the windows settle their changes first.
    if (!askWindowsToSave())
        return;
    // Both connections are reconnected here. A failure, or a termination already requested, ends
    // the log-in before the dialog is shown.
    if (!connectOrTerminate(reconnectBoth) || applicationTerminating())
        return;
    // Enter_F is accepted by 确定 or by Enter in its password edit. 取消 or closing it ends the log-in
    // with no try counted.
    if (runModal(*Enter_F) != QDialog::Accepted)
        return;
    // Every accepted dialog counts as a try, successful or not, and nothing in this file resets
    // the count. With a wrong password, the first try shows 3-1=2 chances left, the second shows
    // 1, and the third reaches the limit.
    ++LoginTries;
    LoginCode = Enter_F->RzEdit2->text();
    LoginPassword = Enter_F->RzEdit1->text();
    // The name stamped on notes changes only with a log-in that succeeded, as the pane does.
    if (CheckLogin(LoginCode, LoginPassword))
        OperatorName = Enter_F->RzEdit3->text();
}

void Tfrmmain::ToolButton5Click()
{
    if (!askWindowsToSave())
        return;
    if (!connectOrTerminate(reconnectADOCon))
        return;
    N17Click();
}

// The code is bound as passed and matched exactly against fCode, without the rtrim used by the
// log-in dialog's own lookup.
bool Tfrmmain::CheckLogin(const QString& Code, const QString& Password)
{
    ui::Messages& messages = ui::Messages::instance();
    try {
        db::DataSet query(DM->ADOCon);
        query.setSql(QStringLiteral("select * from tuser where fCode=:帐号"));
        query.param(QStringLiteral("帐号")).value = Code;
        query.open();
        if (query.isEmpty()) {
            messages.dialog(this, QStringLiteral("用户帐号错误"), ui::Icon::Error, ui::Button::Ok);
            return false;
        }
        if (!database::verifyPassword(query.field(QStringLiteral("fpwd")).asString(), Password)) {
            if (LoginTries >= 3) {
                messages.box(this, kTooManyTries, kErrorCaption, ui::Icon::Warning, ui::Button::Ok);
                // close() runs closeEvent, so the children's close queries and the exit question
                // still come before the program ends.
                close();
            } else {
                messages.box(this,
                             QStringLiteral("您输入的密码有误，您还有") + QString::number(3 - LoginTries)
                                 + QStringLiteral("次机会重新输入！"),
                             kErrorCaption, ui::Icon::Warning, ui::Button::Ok);
            }
            return false;
        }
        // Only a verified password enables the task menus, shows 用户设置 and puts the code into the
        // operator pane.
        N9->setEnabled(true);
        J1->setEnabled(true);
        R1->setEnabled(true);
        N16->setVisible(true);
        RzStatusPane3->setText(kOperatorPrefix + Code);
        return true;
    } catch (const std::exception&) {
        messages.dialog(this, QStringLiteral("连接数据库出错"), ui::Icon::Error, ui::Button::Ok);
    }
    return false;
}

void Tfrmmain::Exit5Click()
{
    close();
}

void Tfrmmain::FileExitItemClick()
{
    Exit5Click();
}

QString Tfrmmain::backupProgram()
{
    QStringList folders;
    // Only absolute PATH entries are searched. If there are none, the result is empty without any
    // lookup.
    for (const QString& folder : qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    if (folders.isEmpty())
        return {};
    // The name with the .exe suffix is tried first, then the bare name. An empty result means the
    // program was not found.
    QString program = QStandardPaths::findExecutable(QStringLiteral("velsorn.exe"), folders);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("velsorn"), folders);
    return program;
}

void Tfrmmain::N10Click()
{
    const QString program = backupProgram();
    // The program is started detached with -s, and its success is not checked. When no program was
    // found, nothing happens.
    if (!program.isEmpty())
        QProcess::startDetached(program, {QStringLiteral("-s")});
}

void Tfrmmain::openForm(const QString& handler)
{
    const auto& commands = openCommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const OpenCommand& c) { return c.handler == handler; });
    // An unknown handler name does nothing.
    if (command == commands.end())
        return;
    QPointer<QWidget>& ref = windowSlot(command->slot);
    // If a window with the form's name is open, it is brought forward through its slot. If the
    // slot is empty even so, nothing is opened.
    if (ExistForm(command->formName)) {
        if (ref) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(ref->parentWidget()))
                mdiArea_->setActiveSubWindow(frame);
            ref->raise();
            ref->setFocus();
        }
        return;
    }
    if (!command->factory)
        return;
    // The toolbar is hidden before the window is built. Nothing in this file shows it again.
    if (command->hidesToolBar)
        CoolBar1->hide();
    QWidget* window = command->factory();
    // The slot is filled before the window is shown, so a window reached again during its own
    // showing is found as already open.
    ref = window;
    // A TfrmBase window shows itself through showForm. Other windows get an MDI frame or open as
    // top-level windows, depending on the command's mdiChild flag.
    if (auto* form = qobject_cast<TfrmBase*>(window)) {
        form->showForm();
    } else if (command->mdiChild) {
        addMdiChild(window)->show();
        window->show();
    } else {
        window->show();
    }
}

void Tfrmmain::N23Click() { openForm(QStringLiteral("N23Click")); }
void Tfrmmain::N7Click() { openForm(QStringLiteral("N7Click")); }
void Tfrmmain::N22Click() { openForm(QStringLiteral("N22Click")); }
void Tfrmmain::N12Click() { openForm(QStringLiteral("N12Click")); }
void Tfrmmain::N20Click() { openForm(QStringLiteral("N20Click")); }
void Tfrmmain::N11Click() { openForm(QStringLiteral("N11Click")); }
void Tfrmmain::N14Click() { openForm(QStringLiteral("N14Click")); }
void Tfrmmain::N13Click() { openForm(QStringLiteral("N13Click")); }
void Tfrmmain::N26Click() { openForm(QStringLiteral("N26Click")); }
void Tfrmmain::N15Click() { openForm(QStringLiteral("N15Click")); }
void Tfrmmain::N18Click() { openForm(QStringLiteral("N18Click")); }
void Tfrmmain::N21Click() { openForm(QStringLiteral("N21Click")); }
void Tfrmmain::N19Click() { openForm(QStringLiteral("N19Click")); }
void Tfrmmain::N16Click() { openForm(QStringLiteral("N16Click")); }
void Tfrmmain::N24Click() { openForm(QStringLiteral("N24Click")); }
void Tfrmmain::N25Click() { openForm(QStringLiteral("N25Click")); }

void Tfrmmain::closeEvent(QCloseEvent* event)
{
    // The children's close queries come first: one refusal stops everything.
    for (QMdiSubWindow* frame : mdiArea_->subWindowList()) {
        // Hidden frames are skipped, so windows that only hid themselves are not asked.
        if (!frame->isHidden() && frame->widget() && !askCloseQuery(frame->widget())) {
            event->ignore();
            return;
        }
    }
    // ui::guarded returns false when FormClose throws, and the close is then refused as well.
    if (!ui::guarded(this, [&] { FormClose(event); }))
        event->ignore();
}

void Tfrmmain::FormClose(QCloseEvent* event)
{
    // Frames are collected first because closing them changes the list. Each one is checked again,
    // because closing one frame may close or delete another.
    QList<QPointer<QMdiSubWindow>> open;
    for (QMdiSubWindow* frame : mdiArea_->subWindowList())
        if (!frame->isHidden())
            open << frame;
    for (const QPointer<QMdiSubWindow>& frame : open)
        if (frame && !frame->isHidden())
            frame->close();

    // The question comes after the frames are closed, so Cancel keeps the program running with
    // those windows already closed.
    const ui::Button answer = ui::Messages::instance().box(this, kExitQuestion, QStringLiteral("询问"),
                                                           ui::Icon::Question, ui::Button::Ok | ui::Button::Cancel);
    if (answer != ui::Button::Ok) {
        event->ignore();
        return;
    }
    event->accept();
    // The default exit code 0 is used, since the user chose to leave.
    terminateApplication();
}
