#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QPushButton;

// The dialog base of the small edit dialogs: a framed field area and the buttons 保存 (no behaviour
// here) and 退出 (closes; closing only hides the dialog).
class Tbaseeditform : public QDialog {
    Q_OBJECT
public:
    explicit Tbaseeditform(const QString& formName, QWidget* parent = nullptr);

    virtual void SpeedButton2Click();

    QGroupBox* RzGroupBox1;
    QFrame* RzPanel1;
    QPushButton* SpeedButton1; // 保存
    QPushButton* SpeedButton2; // 退出

protected:
    // Where a descendant puts a second button on the same spot as 保存.
    QWidget* buttonRow() const { return buttonRow_; }

private:
    QWidget* buttonRow_;
};
