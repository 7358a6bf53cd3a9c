/*
 * Builds the log-in dialog in code: edits for the code, the name and the password at fixed
 * positions, a hidden group for changing the password, and a dataset used for user lookups. An
 * event filter takes Enter from every edit. Enter in the code edit looks the user up and fills in
 * the name. Enter in the password edit, like 确定, only accepts the dialog, and the caller reads the
 * edits and checks the password. Button2 reveals the group. Button1 checks the old password
 * against the stored hashes, then stores a hash of the new one.
 */
#include "Enter.h"

#include "DataModules.h"
#include "EnterMovesOn.h"
#include "Globals.h"
#include "Main.h"
#include "Messages.h"
#include "Database.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Both statements match on rtrim(fCode), and each lookup binds a trimmed code, so blanks around
// the typed code and trailing blanks in the column don't matter: a stored "001  " matches a typed
// " 001".
const QString kUserByCodeSql = QStringLiteral("SELECT * FROM tuser where rtrim(fCode)=:code");
// The fpwd=:oldpwd condition limits the update to a row that still holds the hash that
// Button1Click has just verified.
const QString kChangePasswordSql =
    QStringLiteral("update tuser set fpwd=:newpwd where rtrim(fCode)=:code and fpwd=:oldpwd");

const QString kLabelCode = QStringLiteral("帐户：");
const QString kLabelPassword = QStringLiteral("密码：");

// Every edit built here gets click-only focus. The flag hides typed text for the password edit.
QLineEdit* newEdit(QWidget* parent, const char* name, const QRect& geometry, bool password = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->setFocusPolicy(Qt::ClickFocus); // the edits take no tab stop
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

// Each message from this dialog goes through the shared ui::Messages instance, with the dialog as
// its owner.
void say(QWidget* owner, const QString& text)
{
    ui::Messages::instance().plain(owner, text);
}

} // namespace

TEnter_F::TEnter_F(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Enter_F"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(317, 208);

    // Tab order follows creation: 确定, 取消, the group, 修改.
    RzBitBtn1 = newButton(this, "RzBitBtn1", QStringLiteral("确定"), QRect(78, 150, 75, 26));
    RzBitBtn2 = newButton(this, "RzBitBtn2", QStringLiteral("取消"), QRect(164, 150, 75, 26));

    GroupBox1 = new QGroupBox(QStringLiteral("修改密码"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(6, 2, 305, 52);
    Label3 = new QLabel(QStringLiteral("原密码:"), GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(6, 22, 46, 20);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setGeometry(52, 21, 76, 22);
    Label4 = new QLabel(QStringLiteral("新密码:"), GroupBox1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(134, 22, 46, 20);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setGeometry(180, 21, 76, 22);
    Button1 = newButton(GroupBox1, "Button1", QStringLiteral("修改"), QRect(260, 20, 40, 24));
    // The group starts hidden. Button2Click shows it, and Button1Click hides it again after a
    // successful change.
    GroupBox1->hide();

    Button2 = newButton(this, "Button2", QStringLiteral("修改"), QRect(248, 112, 44, 22));

    // Because these edits take click focus only, they sit outside the tab chain. Focus reaches
    // them by click or by the setFocus calls in FormShow and the Enter handlers.
    RzEdit2 = newEdit(this, "RzEdit2", QRect(108, 60, 134, 22));
    RzEdit3 = newEdit(this, "RzEdit3", QRect(108, 86, 134, 22));
    RzEdit1 = newEdit(this, "RzEdit1", QRect(108, 112, 134, 22), true);

    Label5 = new QLabel(QStringLiteral("初始用户代码:001  按回车输入密码639"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(20, 184, 280, 18);
    Label5->setStyleSheet(QStringLiteral("color: red; background: transparent;"));

    // When DM doesn't exist yet, the dataset gets a null connection.
    Q1 = new db::DataSet(DM ? DM->ADOCon : nullptr, this);
    Q1->setObjectName(QStringLiteral("Q1"));

    // The two edits inside the group are filtered too, so Enter never reaches QDialog's
    // default-button handling from any edit.
    for (QLineEdit* edit : {RzEdit2, RzEdit3, RzEdit1, Edit1, Edit2})
        edit->installEventFilter(this);

    // Each handler of our own runs inside ui::guarded. 取消 maps straight to reject.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { RzBitBtn1Click(); }); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button1Click(); }); });
}

// Calling FormShow after the base show on every showing means a dialog reused by several log-ins
// always opens empty, with focus in the code edit.
void TEnter_F::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TEnter_F::FormShow()
{
    RzEdit2->clear();
    RzEdit3->clear();
    RzEdit1->clear();
    RzEdit2->setFocus();
}

// Only RzEdit2 and RzEdit1 react to Enter. In RzEdit3, Edit1 and Edit2 the key is swallowed and
// does nothing. Every event other than Enter goes to the base filter.
bool TEnter_F::eventFilter(QObject* watched, QEvent* event)
{
    // Enter belongs to the edits' own handlers (or to nobody): it never reaches a default button.
    if (ui::isEnterPress(event)) {
        if (watched == RzEdit2)
            ui::guarded(this, [this] { RzEdit2KeyPress(); });
        else if (watched == RzEdit1)
            ui::guarded(this, [this] { RzEdit1KeyPress(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TEnter_F::RzEdit2KeyPress()
{
    // Q1 may still be open from an earlier lookup, so it is closed before its SQL and parameter
    // change.
    Q1->close();
    Q1->setSql(kUserByCodeSql);
    Q1->param(QStringLiteral("code")).value = RzEdit2->text().trimmed();
    Q1->open();
    // An unknown code clears the code edit and puts focus back in it. A known code copies fName
    // into the name edit and moves focus to the password edit.
    if (Q1->isEmpty()) {
        say(this, QStringLiteral("用户代码错误!"));
        RzEdit2->clear();
        RzEdit2->setFocus();
        return;
    }
    RzEdit3->setText(Q1->field(QStringLiteral("fName")).asString());
    RzEdit1->setFocus();
}

// Enter in the password edit does the same as 确定.
void TEnter_F::RzEdit1KeyPress()
{
    RzBitBtn1Click();
}

// The operator pane changes only once the check has let the user in (the main window's log-in).
void TEnter_F::RzBitBtn1Click()
{
    // Accepting does not check anything here. The caller reads RzEdit2, RzEdit1 and RzEdit3 once
    // the modal run returns Accepted.
    accept();
}

void TEnter_F::Button2Click()
{
    // The group is shown only once a code has been typed, because Button1Click looks the user up
    // by that code.
    if (RzEdit2->text().trimmed().isEmpty()) {
        say(this, QStringLiteral("请输入用户代码!"));
        return;
    }
    GroupBox1->show();
}

void TEnter_F::Button1Click()
{
    const QString code = RzEdit2->text().trimmed();
    const QString oldPassword = Edit1->text().trimmed();

    Q1->close();
    Q1->setSql(kUserByCodeSql);
    Q1->param(QStringLiteral("code")).value = code;
    Q1->open();
    QString oldHash;
    // The rtrim match can return several rows, for example codes that differ only in trailing
    // blanks. The loop keeps the first stored hash that verifies against the typed old password.
    for (Q1->first(); !Q1->eof(); Q1->next()) {
        const QString stored = Q1->field(QStringLiteral("fpwd")).asString();
        if (database::verifyPassword(stored, oldPassword)) {
            oldHash = stored;
            break;
        }
    }
    // oldHash stays empty when no row matched, which includes an unknown code. In that case the
    // old-password edit is cleared and nothing is written.
    if (oldHash.isEmpty()) {
        say(this, QStringLiteral("用户代码错误或原密码有误!"));
        Edit1->clear();
        Edit1->setFocus();
        return;
    }

    // The new password is trimmed and hashed with database::hashPassword before it is stored. The
    // row is found again by code and by the verified old hash.
    Q1->close();
    Q1->connection()->execute(kChangePasswordSql,
                              {{QStringLiteral("newpwd"), database::hashPassword(Edit2->text().trimmed())},
                               {QStringLiteral("code"), code},
                               {QStringLiteral("oldpwd"), oldHash}});
    say(this, QStringLiteral("修改成功!"));
    GroupBox1->hide();
}

// The base is painted first, then a vertical gradient over the whole dialog, then the two
// captions. Each caption box runs from x 50 to 106, just left of the edits at x 108, at the same y
// as its edit (60 for the code, 112 for the password).
void TEnter_F::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0.0, QColor(232, 241, 250));
    shade.setColorAt(1.0, QColor(198, 219, 240));
    painter.fillRect(rect(), shade);
    painter.setPen(QColor(24, 60, 120));
    painter.drawText(QRect(50, 60, 56, 22), Qt::AlignRight | Qt::AlignVCenter, kLabelCode);
    painter.drawText(QRect(50, 112, 56, 22), Qt::AlignRight | Qt::AlignVCenter, kLabelPassword);
}
