/*
 * Gives the small dialogs a fixed-size dialog frame on top of their owner's window. The frame is
 * centred on that window or, without an owner, on the primary screen's free area.
 */
#include "DailogBase.h"

#include <QGuiApplication>
#include <QScreen>

TfrmDailogBase::TfrmDailogBase(const QString& formName, QWidget* owner) : TfrmBase(formName, owner)
{
    setWindowTitle(QStringLiteral("所有对话框的基类"));
}

void TfrmDailogBase::showTopLevel()
{
    QWidget* over = owner() ? owner()->window() : nullptr;
    setParent(over, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    // With no owner and no screen, the centre is taken from an empty rect.
    centre(this, over ? over->frameGeometry()
                      : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect()));
    show();
}
