#pragma once

#include "DataSource.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

namespace ui {
class DbGrid;
}

// The user window: the users of tuser, with adding and deleting behind the access code.
class TQXGL_F : public QWidget {
    Q_OBJECT
public:
    explicit TQXGL_F(QWidget* parent = nullptr);

    QTabWidget* YHGL_PC;
    QWidget* ZHGL_TS;
    QGroupBox* FlatGroupBox5;
    ui::DbGrid* QX_DG;
    QPushButton* QXDel_FBtn;
    QGroupBox* FlatGroupBox8;
    QLineEdit* QXBH_FE;
    QLineEdit* QXXM_FE;
    QLineEdit* XMM_FE;
    QPushButton* QXZX_FBtn;
    QPushButton* FlatButton1;
    QLineEdit* Edit2;
    db::DataSource* QX_DS;

    void FormShow();
    void Edit2KeyPress();
    void QXZX_FBtnClick();
    void QXDel_FBtnClick();
    void FlatButton1Click();

    // Whether a typed text is the access code: compared after trimming, case counting. Throws
    // when goods.ini names a hash that is no sane argon2 string.
    static bool isAccessCode(const QString& typed);

protected:
    void showEvent(QShowEvent* event) override;
};
