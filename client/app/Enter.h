#pragma once

#include "DataSet.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The log-in dialog: created once, shown modally by every log-in command.
class TEnter_F : public QDialog {
    Q_OBJECT
public:
    explicit TEnter_F(QWidget* parent = nullptr);

    QLineEdit* RzEdit2; // user code
    QLineEdit* RzEdit3; // user name
    QLineEdit* RzEdit1; // password
    QLabel* Label5;
    QPushButton* RzBitBtn1; // 确定
    QPushButton* RzBitBtn2; // 取消
    QPushButton* Button2;   // 修改 beside the password
    QGroupBox* GroupBox1;
    QLabel* Label3;
    QLineEdit* Edit1; // old password
    QLabel* Label4;
    QLineEdit* Edit2; // new password
    QPushButton* Button1; // 修改 in the group
    db::DataSet* Q1;

    void FormShow();
    void RzEdit2KeyPress();
    void RzEdit1KeyPress();
    void RzBitBtn1Click();
    void Button2Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
