/*
 * Builds the common frame of the small edit dialogs. The group box for the fields fills the top,
 * with a 20-pixel margin at each side. A two-pixel line divides it from a row that holds 保存 and 退出
 * at its right. Only 退出 is connected here.
 */
#include "BaseEditForm.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

Tbaseeditform::Tbaseeditform(const QString& formName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), RzGroupBox1(new QGroupBox(this)), RzPanel1(new QFrame(this)),
      SpeedButton1(new QPushButton(QStringLiteral("保存"), this)), SpeedButton2(new QPushButton(QStringLiteral("退出"), this)),
      buttonRow_(new QWidget(this))
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("baseeditform"));
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFrameShape(QFrame::HLine);
    RzPanel1->setFixedHeight(2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Auto-default is off so that Enter in a field presses neither button.
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setFixedSize(70, 25);
        b->setAutoDefault(false);
        b->setFlat(true);
    }
    auto* buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(SpeedButton1);
    buttons->addSpacing(34);
    buttons->addWidget(SpeedButton2);
    buttons->addSpacing(23);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 13, 0, 12);
    auto* box = new QHBoxLayout;
    box->setContentsMargins(20, 0, 20, 0);
    box->addWidget(RzGroupBox1);
    // Stretch 1 gives the field area all extra height; the line and the button row keep their own.
    layout->addLayout(box, 1);
    layout->addSpacing(6);
    layout->addWidget(RzPanel1);
    layout->addSpacing(6);
    layout->addWidget(buttonRow_);
    // Goes through the virtual SpeedButton2Click so that a descendant's override runs.
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    resize(681, 444);
}

void Tbaseeditform::SpeedButton2Click()
{
    close();
}
