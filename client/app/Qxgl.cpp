/*
 * Builds and runs the user window over the shared users dataset DM->Q_qxgl, which the grid shows
 * through QX_DS. Its save and delete buttons start hidden; they appear only after the access code
 * is typed into the masked box and Enter is pressed. Saving appends a row with the trimmed code
 * and name and a password hash, and a refused row is cancelled at once. The show, access-code,
 * save and delete handlers run inside ui::guarded, so what they throw reaches it rather than Qt.
 * The dataset is opened on the first show that finds it closed and stays open after the window
 * goes.
 */
#include "Qxgl.h"

#include "DataModules.h"
#include "DbGrid.h"
#include "Errors.h"
#include "Globals.h"
#include "Messages.h"
#include "Database.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace {

// Hash of the access code the system ships with; goods.ini may name another.
const QString kDefaultAccessCodeHash = QStringLiteral(
    "$argon2id$v=19$m=65536,t=2,p=1$T7YvC+TDjbXUF1Zi1nEk/Q$sLrk8wmdMgPI37xGVovQMBHQYUGbaXTI7qajDhPhxAQ");

// Small builders that make a child widget at a fixed position; edits and buttons also get the
// given Qt object name.
QLabel* newLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

QLineEdit* newEdit(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

// One grid column for a field, with its caption and its width as given.
ui::GridColumn column(const QString& field, const QString& title, int width)
{
    ui::GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
}

} // namespace

// Reads goods.ini from the program folder on every call, so a changed setting counts at the next
// try. When the key is absent, the built-in hash is used.
bool TQXGL_F::isAccessCode(const QString& typed)
{
    const QSettings settings(programFolder() + QStringLiteral("/goods.ini"), QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("security/accessCodeHash"), kDefaultAccessCodeHash);
    // Written by hand without quotes, the hash's commas make the ini reader split it into a list.
    const QString hash = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    // Said plainly, so that a broken setting is not taken for a wrong code.
    if (!database::isSanePasswordHash(hash))
        throw db::Exception(QStringLiteral("goods.ini 中的访问码设置（accessCodeHash）无效：格式不符或计算代价超出允许范围"));
    // Only the trimmed text is checked, so spaces typed around the code do not count against it.
    return database::verifyPassword(hash, typed.trimmed());
}

// The flags give a title, a system menu and a close button, and no minimise or maximise button.
TQXGL_F::TQXGL_F(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("QXGL_F"));
    setWindowTitle(QStringLiteral("用户管理"));
    // Closing deletes the window together with QX_DS and its widgets. The shared dataset
    // DM->Q_qxgl is not owned here and stays.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font;
    // The families are tried in order, so the font still resolves on systems where the first is
    // missing.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    setFont(font);
    // The size is fixed before centring, because frameGeometry() needs the final size to centre it
    // correctly. With no primary screen the window keeps its default position.
    setFixedSize(593, 373);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    QX_DS = new db::DataSource(DM->Q_qxgl, this);
    QX_DS->setObjectName(QStringLiteral("QX_DS"));

    YHGL_PC = new QTabWidget(this);
    YHGL_PC->setObjectName(QStringLiteral("YHGL_PC"));
    YHGL_PC->setGeometry(8, 8, 577, 357);
    ZHGL_TS = new QWidget;
    ZHGL_TS->setObjectName(QStringLiteral("ZHGL_TS"));
    YHGL_PC->addTab(ZHGL_TS, QStringLiteral("帐户管理"));

    FlatGroupBox5 = new QGroupBox(QStringLiteral("已有帐户："), ZHGL_TS);
    FlatGroupBox5->setObjectName(QStringLiteral("FlatGroupBox5"));
    FlatGroupBox5->setGeometry(8, 8, 250, 270);
    // Only the code and the name are shown; the password hash column fpwd stays out of the grid.
    QX_DG = new ui::DbGrid(QX_DS,
                           {column(QStringLiteral("fCode"), QStringLiteral("编号"), 73),
                            column(QStringLiteral("fName"), QStringLiteral("姓名"), 81)},
                           FlatGroupBox5);
    QX_DG->setObjectName(QStringLiteral("QX_DG"));
    QX_DG->setGeometry(8, 20, 234, 210);
    QXDel_FBtn = newButton(FlatGroupBox5, "QXDel_FBtn", QStringLiteral("删除"), QRect(162, 236, 80, 26));
    // Kept hidden until Edit2KeyPress has seen the access code; nothing in this window hides it
    // again.
    QXDel_FBtn->hide();

    Edit2 = newEdit(ZHGL_TS, "Edit2", QRect(8, 290, 250, 22));
    Edit2->setEchoMode(QLineEdit::Password);

    FlatGroupBox8 = new QGroupBox(QStringLiteral("信息："), ZHGL_TS);
    FlatGroupBox8->setObjectName(QStringLiteral("FlatGroupBox8"));
    FlatGroupBox8->setGeometry(270, 8, 290, 200);
    newLabel(FlatGroupBox8, QStringLiteral("编号："), QRect(16, 32, 50, 22));
    QXBH_FE = newEdit(FlatGroupBox8, "QXBH_FE", QRect(70, 32, 190, 22));
    newLabel(FlatGroupBox8, QStringLiteral("姓名："), QRect(16, 72, 50, 22));
    QXXM_FE = newEdit(FlatGroupBox8, "QXXM_FE", QRect(70, 72, 190, 22));
    newLabel(FlatGroupBox8, QStringLiteral("密码："), QRect(16, 112, 50, 22));
    XMM_FE = newEdit(FlatGroupBox8, "XMM_FE", QRect(70, 112, 190, 22));
    XMM_FE->setEchoMode(QLineEdit::Password);
    QXZX_FBtn = newButton(FlatGroupBox8, "QXZX_FBtn", QStringLiteral("保存"), QRect(180, 156, 80, 26));
    QXZX_FBtn->hide();

    FlatButton1 = newButton(ZHGL_TS, "FlatButton1", QStringLiteral("关闭"), QRect(480, 286, 80, 26));

    connect(Edit2, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { Edit2KeyPress(); }); });
    connect(QXZX_FBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { QXZX_FBtnClick(); }); });
    connect(QXDel_FBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { QXDel_FBtnClick(); }); });
    connect(FlatButton1, &QPushButton::clicked, this, [this] { FlatButton1Click(); });
}

void TQXGL_F::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show, after the base class has handled the event; FormShow opens the dataset
    // only if it is closed.
    ui::guarded(this, [this] { FormShow(); });
}

void TQXGL_F::FormShow()
{
    if (!DM->Q_qxgl->isActive())
        DM->Q_qxgl->open();
}

// A wrong code returns without any message and leaves the buttons hidden. A broken hash setting
// throws instead, and ui::guarded shows that error.
void TQXGL_F::Edit2KeyPress()
{
    if (!isAccessCode(Edit2->text()))
        return;
    QXDel_FBtn->show();
    QXZX_FBtn->show();
}

void TQXGL_F::QXZX_FBtnClick()
{
    db::DataSet& users = *DM->Q_qxgl;
    // The row is appended to the shared list, so it appears in the grid at once, before it is
    // posted.
    users.append();
    try {
        users.field(QStringLiteral("fCode")).setValue(QXBH_FE->text().trimmed());
        users.field(QStringLiteral("fName")).setValue(QXXM_FE->text().trimmed());
        // Only the hash of the trimmed password is stored, never the typed text.
        users.field(QStringLiteral("fpwd")).setValue(database::hashPassword(XMM_FE->text().trimmed()));
        users.post();
    } catch (...) {
        // The shared list outlives this window, which offers no cancel: a refused row goes at once.
        if (users.isEditing())
            users.cancel();
        // The exception is rethrown after the cancel, so the guarded caller still reports why the
        // post failed.
        throw;
    }
}

void TQXGL_F::QXDel_FBtnClick()
{
    const ui::Button answer = ui::Messages::instance().box(
        this, QStringLiteral("警告：删除是永久的不可恢复的！确认删除吗？"), QStringLiteral("确认删除"), ui::Icon::Warning,
        ui::Button::Ok | ui::Button::Cancel);
    // Only Ok and Cancel are offered. The row removed is the current row of the shared dataset,
    // the one the grid has selected.
    if (answer != ui::Button::Cancel)
        DM->Q_qxgl->remove();
}

void TQXGL_F::FlatButton1Click()
{
    // Because WA_DeleteOnClose is set, closing also destroys the window.
    close();
}
