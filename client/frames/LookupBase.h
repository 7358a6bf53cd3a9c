#pragma once

#include "FormBase.h"

#include <QDate>
#include <QDateEdit>

class QFrame;
class QKeyEvent;
class QPushButton;

// A date box that may stay empty (an empty criterion); the lowest date stands for empty and shows
// as blank. Its date changes are reported when they are settled, not at every typed digit.
class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget* parent = nullptr);

    bool isNull() const { return date() == minimumDate(); }
    // The date, or a null QDate while empty.
    QDate value() const { return isNull() ? QDate() : date(); }
    // A null date empties the box.
    void setValue(const QDate& value);
    void clear() override { setValue({}); }
    // The text as the box shows it; empty while empty.
    QString shownText() const { return isNull() ? QString() : text(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Base of the search-condition dialogs: OK, Cancel and Clear under a panel of criteria. Closing
// only hides the dialog, so its criteria stay for the next showing.
class TfrmLookupBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmLookupBase(const QString& formName = QStringLiteral("frmLookupBase"), QWidget* owner = nullptr);

    QPushButton* bitbtnOk;
    QPushButton* bitbtnClose;
    QPushButton* bitbtnClear;
    QFrame* Panel1;

    virtual void bitbtnOkClick() {}
    virtual void bitbtnCloseClick();
    virtual void bitbtnClearClick() {}

    // Enter belongs to the default button 确定, never to moving on.
    bool IsEditControlActive() override { return false; }

protected:
    void FormClose(CloseAction& action) override;
    void showTopLevel() override;
    void keyPressEvent(QKeyEvent* event) override;
};
