#pragma once

#include <QDate>
#include <QDateEdit>

namespace ui {

// A date box that may be empty (the lowest date stands for empty and shows as blank) and that
// takes whole dates typed in: yyyy-M-d, the locale's short form (yyyy/M/d in Chinese), yyyy.M.d
// or yyyyMMdd. A typed date counts once it is settled (Enter, leaving the box); text that is no
// date puts back the date shown before, unless the box keeps such text for settledDate to refuse.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    static QDate emptyDate();
    bool isNull() const { return date() == minimumDate(); }
    // The date, or a null QDate while empty.
    QDate value() const { return isNull() ? QDate() : date(); }
    // A null date empties the box.
    void setValue(const QDate& value);
    void clear() override { setValue({}); }

    // The date a typed text names, or a null date.
    static QDate parseTyped(const QString& text);

    // Text that names no date stays in the box when the focus leaves it, instead of the date
    // shown before coming back unnoticed.
    void setKeepsUnreadableText(bool on) { keepsUnreadable_ = on; }
    // Whether the box's text names no date (2026-02-30, letters); an empty box names none and is fine.
    bool holdsUnreadableText() const;
    // The date the box shows, typed and not yet settled included. Text that names no date is
    // refused with the unreadable-date error, the box keeping it.
    QDate settledDate();

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool keepsUnreadable_ = false;
};

} // namespace ui
