#pragma once

#include "DbControls.h"
#include "DbGrid.h"

#include <QLineEdit>
#include <algorithm>
#include <exception>
#include <optional>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QFrame;
class QToolButton;

namespace ui {

// What a look-up combo needs to know of its rows; also how a grid column's in-place look-up
// editor is described (DataGrid::setColumnLookup).
struct LookupSettings {
    db::DataSource* source = nullptr; // the look-up rows
    QString lookupField{};            // their key, the value stored ("fID")
    QString displayField{};           // what the box shows ("fCode"); empty: the key
    QString dataField{};              // grid editor only: the grid's field that stores the key
    QList<GridColumn> columns{};      // drop-down columns; empty: the display field alone
    bool showTitles = true;
    bool showGridLines = true;
    bool listOnly = false;
    bool autoDropDown = false;
    bool allowClearKey = false;
    // Shown when the user leaves text that names no row (%1: that text); empty: such text gives no key.
    QString unknownText{};
};

// The multi-column look-up combo: a line edit with a drop-down button whose list is a small grid
// over a look-up dataset. The value is the key (lookupField) of a row, the box shows that row's
// display field. Bound to a field of another data source (setDataSource(source, field)) it shows
// the text for the field's key and writes the chosen key back by the rules of every data-aware
// control; free (not bound) it keeps the chosen key itself.
//
// Styles: list-only (typing only searches the list, the text always names a row; the clear key,
// Delete, empties it only when allowed) or typing (free text; the value is the key of the row whose
// display text equals the text, or the text itself when the key field is the display field).
// The list's current row is the look-up dataset's current row: searching and picking move it.
//
// With an unknown-text message, text typed that names no row (a code typed wrong) stays in the
// box as typed, in either style, and is refused with that message where it would be taken: a
// bound combo's write-back throws it (so leaving the box or posting shows it and the field keeps
// its value), and a grid cell keeps its editor open on it.
//
// Enter or Tab in the open list while the typed text names its current row exactly takes that row
// and then acts in the box as well, so one key both chooses and moves on.
class LookupCombo : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);

    // The look-up rows, through a data source or a dataset (the combo then makes its own source).
    void setLookupSource(db::DataSource* source);
    void setLookupDataSet(db::DataSet* set);
    db::DataSet* lookupDataSet() const;
    void setLookupField(const QString& field);
    const QString& lookupField() const { return lookupField_; }
    void setDisplayField(const QString& field);
    QString displayField() const;
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }
    void setShowTitles(bool on);
    void setShowGridLines(bool on);
    // Everything of the settings but dataField.
    void apply(const LookupSettings& settings);

    // Binds the combo to a field of a data source; a null source makes it free.
    using DataControl::setDataSource;
    void setDataSource(db::DataSource* source, const QString& field);
    bool isBound() const { return dataSource() != nullptr; }

    void setListOnly(bool on);
    bool listOnly() const { return listOnly_; }
    void setAllowClearKey(bool on) { allowClearKey_ = on; }
    bool allowClearKey() const { return allowClearKey_; }
    void setUnknownText(const QString& message) { unknownText_ = message; }
    const QString& unknownText() const { return unknownText_; }
    // Whether the box holds text the user typed that names no row (only with an unknown-text message).
    bool holdsUnknownText() const;
    // The refusal of that text.
    std::exception_ptr unknownFailure() const;
    void setAutoDropDown(bool on) { autoDropDown_ = on; }
    bool autoDropDown() const { return autoDropDown_; }
    void setShowButton(bool on);
    void setReadOnly(bool on);
    // Rows the list shows without scrolling.
    void setDropDownRows(int rows) { dropDownRows_ = std::max(rows, 1); }

    // The key of the chosen row (for a bound combo: the field's, or the user's pending choice);
    // null when nothing is chosen or the typed text names no row.
    QVariant value() const;
    // Chooses the row with this key as the user would (a bound combo starts the edit where AutoEdit
    // allows; refused, it keeps the field's value). Null empties the box.
    void setValue(const QVariant& key);
    // The display text of the row with this key; empty when there is none.
    QString displayTextFor(const QVariant& key) const;
    // Whether the user changed the value since it was last shown or set.
    bool isModified() const { return userModified_; }

    void dropDown();
    // Closes the list; accepted: the list's current row is taken (as a click on it would).
    void closeUp(bool accepted);
    bool isDroppedDown() const;
    // The drop-down list (exists from the first drop-down on).
    DbGrid* list() const { return list_; }

signals:
    // Every change of the text, the user's or the combo's own.
    void changed();
    void closedUp(bool accepted);
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;

    bool canChange() const;
    bool beginChange();
    void updateReadOnly();
    void ensureList();
    void placeList();
    void pickRow(int row);
    void textTyped(const QString& text);
    bool search(const QString& prefix);
    void keepTyped(const QString& text);
    QString typedPart() const;
    bool typedNamesCurrentRow() const;
    void clearValue();
    void showKey(const QVariant& key);
    void writeChoice();
    QVariant keyForText(const QString& text) const;
    QString displayAt(int row) const;
    bool keyIsDisplay() const;
    void lookupStateChanged();

    QPointer<db::DataSource> lookupSource_;
    db::DataSource* ownSource_ = nullptr;
    QString lookupField_;
    QString displayField_;
    QList<GridColumn> columns_;
    bool showTitles_ = true;
    bool showGridLines_ = true;
    bool listOnly_ = false;
    bool allowClearKey_ = false;
    bool autoDropDown_ = false;
    QString unknownText_;
    bool typedUnknown_ = false; // list-only: the text is the user's, naming no row
    bool searching_ = false;    // list-only: the text is the search typed so far; typing extends it
    std::optional<QVariant> searchFrom_; // list-only: the value before that search began
    bool readOnly_ = false;
    bool editable_ = true;
    int dropDownRows_ = 8;

    QVariant value_;        // free combo, or a bound combo's pending choice
    bool userModified_ = false;
    int showing_ = 0;
    QToolButton* button_ = nullptr;
    QFrame* popup_ = nullptr;
    DbGrid* list_ = nullptr;
    bool closing_ = false;
};

} // namespace ui
