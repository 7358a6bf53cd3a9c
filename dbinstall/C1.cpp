/*
 * A fixed-size dialog that shows the server and database names read from the settings in the
 * program folder and runs the database setup when its create button is pressed. The run takes the
 * server command object made at load time through a fixed order of steps: a kill procedure is
 * dropped and recreated, sessions on the database are ended, and the data files in the program's
 * data folder are attached. A progress bar counts the steps in parts out of kRunParts. A failure
 * before the attach reports an error and leaves the window open. Once the attach has been tried,
 * whether it succeeded or not, a message box is shown, terminated is emitted and the window
 * closes.
 */
#include "C1.h"

#include "DataFiles.h"
#include "Errors.h"
#include "Messages.h"

#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

const QString kProductTitle = QStringLiteral("送货单管理系统");
const QString kCaption = QStringLiteral("朔岚") + kProductTitle + QStringLiteral("----创建数据库");
const QString kTitle = QStringLiteral("创建数据库");
const QString kNote = QStringLiteral("注意：数据只需创建一次，而且需在SQL SERVER 的机器上创建。");
const QString kServerLabel = QStringLiteral("服务器名称：");
const QString kDataLabel = QStringLiteral("数据库名称：");
const QString kCreate = QStringLiteral("创建数据库");
const QString kClose = QStringLiteral("关闭");
const QString kBoxTitle = QStringLiteral("提示信息");
const QString kSuccess = QStringLiteral("数据库成功创建");
const QString kFailure = QStringLiteral("创建失败!");

// Total for the bar. The steps add 1+1+2+1+1 before the attach and 2 after it.
constexpr int kRunParts = 10;

// The title band: a blue gradient behind the white title.
class GradientPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Horizontal gradient from the dark left edge to the lighter right edge, with a darker line on
    // the bottom pixel row.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0, 40, 120));
        g.setColorAt(1, QColor(70, 140, 220));
        p.fillRect(rect(), g);
        p.setPen(QColor(0, 20, 70));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

} // namespace

// The customize hint with only a title hint gives a title bar without the system buttons. All
// children are placed by absolute coordinates inside the fixed 624×175 size, and the status bar
// fills the bottom 24 pixels (151 + 24 = 175).
TForm1::TForm1(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), programFolder_(programFolder)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setFixedSize(624, 175);

    RzPanel13 = new GradientPanel(this);
    RzPanel13->setGeometry(0, 0, 624, 49);
    TITL = new QLabel(kTitle, RzPanel13);
    QFont titleFont = TITL->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 6);
    TITL->setFont(titleFont);
    TITL->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Set as TITL's graphics effect, so the label owns it.
    auto* shadow = new QGraphicsDropShadowEffect(TITL);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0, 0, 0, 160));
    TITL->setGraphicsEffect(shadow);
    TITL->setGeometry(20, 8, 300, 33);

    Label1 = new QLabel(kNote, this);
    Label1->setGeometry(16, 55, 420, 20);

    RzLabel6 = new QLabel(kServerLabel, this);
    RzLabel6->setGeometry(16, 84, 84, 22);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setGeometry(100, 84, 320, 22);
    RzLabel6->setBuddy(RzEdit1);

    RzLabel1 = new QLabel(kDataLabel, this);
    RzLabel1->setGeometry(16, 114, 84, 22);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setGeometry(100, 114, 320, 22);
    RzLabel1->setBuddy(RzEdit2);

    // They only show the settings: the run never reads them.
    for (QLineEdit* edit : {RzEdit1, RzEdit2})
        edit->setReadOnly(true);

    RzBitBtn1 = new QToolButton(this);
    RzBitBtn1->setText(kCreate);
    RzBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    RzBitBtn1->setIconSize(QSize(24, 24));
    RzBitBtn1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    RzBitBtn1->setGeometry(440, 62, 80, 76);

    RzBitBtn2 = new QToolButton(this);
    RzBitBtn2->setText(kClose);
    RzBitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    RzBitBtn2->setIconSize(QSize(24, 24));
    RzBitBtn2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    RzBitBtn2->setGeometry(528, 62, 80, 76);

    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setSizeGripEnabled(false);
    RzStatusBar1->setGeometry(0, 151, 624, 24);
    RzProgressBar1 = new QProgressBar(RzStatusBar1);
    RzStatusBar1->addWidget(RzProgressBar1, 1);
    // Starts the bar empty with the range 0 to 1.
    setTotalParts(0);

    // With this as the context object, the connections end when the form is destroyed.
    connect(RzBitBtn1, &QToolButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QToolButton::clicked, this, [this] { RzBitBtn2Click(); });

    // Runs last because it writes into the two edits created above.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    // A load problem is kept in settings_.error and reported only when a run starts.
    settings_ = dbinstall::Settings::load(programFolder_);
    serverName_ = settings_.server;
    dataName_ = settings_.dataName;
    RzEdit1->setText(serverName_);
    RzEdit2->setText(dataName_);
    // Connects with its first statement.
    command_ = dbinstall::ServerCommand::create(settings_, programFolder_);
}

void TForm1::RzBitBtn1Click()
{
    // After a successful attach command_ is reset, so any later click returns here.
    if (!command_)
        return;
    // Does not clear partsComplete_, so a run after one that stopped early counts on from there.
    setTotalParts(kRunParts);
    // A failure before the attach stops the run where it stands and keeps the window open.
    bool ready = false;
    // A db::Abort ends this stage silently, with no message.
    try {
        if (!settings_.error.isEmpty())
            throw db::Exception(settings_.error);
        // Refused before anything is done on the server.
        dbinstall::checkDataName(dataName_);
        command_->useMaster();
        addParts(1);
        command_->dropKillProcedure();
        addParts(1);
        command_->createKillProcedure();
        addParts(2);
        command_->useMaster();
        addParts(1);
        sessionsEnded_ = command_->killSessions(dataName_);
        addParts(1);
        ready = true;
    } catch (const db::Abort&) {
    } catch (const std::exception& e) {
        // The password is cut out of the text before it is shown.
        ui::Messages::instance().error(this, dbinstall::withoutSecret(ui::errorText(e), settings_.password));
    }
    if (!ready)
        return;

    const QString dataFolder = QDir(programFolder_).filePath(dbinstall::kDataFolder);
    try {
        // The failure text is cleared only after an attach succeeds, so it always holds the latest
        // failed attach.
        command_->attach(dataName_, dataFolder);
        lastAttachFailure_.clear();
        addParts(2);
        command_->release();
        // Released and then dropped before the success box, so the command is no longer held while
        // the box is open.
        command_.reset();
        ui::Messages::instance().box(this, kSuccess, kBoxTitle, ui::Icon::Information, ui::Button::Ok);
    } catch (const std::exception& e) {
        lastAttachFailure_ = dbinstall::withoutSecret(ui::errorText(e), settings_.password);
        qWarning("dbinstall: %s", qPrintable(lastAttachFailure_));
        // Rows the user must mend are named; a server's own error text stays out of the box.
        const bool unfitData = dynamic_cast<const dbinstall::UnfitData*>(&e) != nullptr;
        ui::Messages::instance().box(this, unfitData ? kFailure + u'\n' + lastAttachFailure_ : kFailure, kBoxTitle,
                                     ui::Icon::Error, ui::Button::Ok);
    }
    // Both outcomes of the attach end here. Failures earlier in the run returned above and kept
    // the window open.
    setPartsComplete(0);
    emit terminated();
    close();
}

void TForm1::RzBitBtn2Click()
{
    close();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is centred only on its first show, so later shows keep where the user moved it.
    if (centred_)
        return;
    centred_ = true;
    // Falls back to the primary screen. With no screen at all, the window is not moved.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::setTotalParts(int total)
{
    totalParts_ = total;
    // At least 0 to 1, because a 0 to 0 range makes QProgressBar show a busy indicator instead of
    // a value.
    RzProgressBar1->setRange(0, qMax(total, 1));
    setPartsComplete(partsComplete_);
}

void TForm1::addParts(int parts)
{
    setPartsComplete(partsComplete_ + parts);
}

void TForm1::setPartsComplete(int parts)
{
    partsComplete_ = parts;
    // The bar stands full once a later run counts past the total.
    RzProgressBar1->setValue(qMin(parts, qMax(totalParts_, 1)));
    // The run executes inside the click handler without returning to the event loop, so the bar is
    // painted at once rather than queued.
    RzProgressBar1->repaint();
}
