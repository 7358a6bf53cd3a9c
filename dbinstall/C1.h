#pragma once

#include "ServerCommand.h"
#include "Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>
#include <memory>

// The installer's one window: shows the settings and runs the installation.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // programFolder: the folder of the running program, which holds the settings and DATA.
    explicit TForm1(const QString& programFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    QWidget* RzPanel13;
    QLabel* TITL;
    QLabel* Label1;
    QLabel* RzLabel6;
    QLineEdit* RzEdit1; // server name
    QLabel* RzLabel1;
    QLineEdit* RzEdit2; // database name
    QToolButton* RzBitBtn1; // 创建数据库
    QToolButton* RzBitBtn2; // 关闭
    QStatusBar* RzStatusBar1;
    QProgressBar* RzProgressBar1;

    void FormCreate();
    void RzBitBtn1Click();
    void RzBitBtn2Click();

    // The bar's parts as the run counts them (a second run may count past the total).
    int totalParts() const { return totalParts_; }
    int partsComplete() const { return partsComplete_; }
    // Why the last attach failed (the box shows only "创建失败!"); empty after a success.
    QString lastAttachFailure() const { return lastAttachFailure_; }
    // Sessions the last run ended on the named database.
    int sessionsEnded() const { return sessionsEnded_; }

signals:
    // The run is over and the program ends.
    void terminated();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setTotalParts(int total);
    void addParts(int parts);
    void setPartsComplete(int parts);

    QString programFolder_;
    QString serverName_;
    QString dataName_;
    dbinstall::Settings settings_;
    std::unique_ptr<dbinstall::ServerCommand> command_;
    int totalParts_ = 0;
    int partsComplete_ = 0;
    int sessionsEnded_ = 0;
    QString lastAttachFailure_;
    bool centred_ = false;
};

// The application's title, set at program start; the standard error box carries it.
inline const QString kApplicationTitle = QStringLiteral("数据库创建");
