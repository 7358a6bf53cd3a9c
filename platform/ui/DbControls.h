#pragma once

#include "DataSet.h"
#include "DataSource.h"

#include <QCheckBox>
#include "DateBox.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <initializer_list>


namespace ui {

class DataControl;

// The rules every data-aware control shares: which field it shows, when it shows it again, when
// the user may change it, starting the edit on the first change, and writing the value back (on
// focus loss and, through the data source, before the dataset posts or leaves the row).
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QWidget* widget, DataControl* control);
    ~FieldLink() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    db::DataSet* dataSet() const;
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }
    // The bound field while its dataset is open; nullptr otherwise.
    db::Field* field() const;
    // Open and positioned on a row (an empty dataset shows nothing).
    bool hasRow() const;

    // Read-only by the window's choice; the control is also read-only whenever the field cannot be
    // changed or the dataset is not editing and AutoEdit is off.
    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    bool canModify() const;  // the field may be written at all (ignores the dataset's state)
    bool isEditable() const; // canModify() and the dataset edits or AutoEdit would start it
    bool isEditing() const;
    bool isModified() const { return modified_; }
    // True while the link itself puts a value into the control: change signals then are not the user's.
    bool isShowing() const { return showing_ > 0; }

    // The user changed the control's value. Starts the edit where AutoEdit allows; when the edit
    // cannot start the field's value comes back (a failure shows the standard error box).
    void userChanged();
    // Writes a changed value into the field. A refusal throws and the control keeps the value.
    void writeBack();
    // Shows the field's value again and drops the user's change.
    void reset();
    void focusIn();
    // Writes back when the focus moves to another control of the window; a refusal is reported
    // once the focus has moved, and the focus comes back to the control with its value kept.
    void focusOut(Qt::FocusReason reason);

    void refresh();

private:
    void bind();
    void unbind();
    void updateEditable();

    QWidget* widget_;
    DataControl* control_;
    QPointer<db::DataSource> source_;
    QString fieldName_;
    bool readOnly_ = false;
    bool modified_ = false;
    int showing_ = 0;
    bool starting_ = false;
};

// What a data-aware control offers: its binding, and the three things the link asks of it.
class DataControl {
public:
    virtual ~DataControl();

    void setDataSource(db::DataSource* source) { link_.setDataSource(source); }
    db::DataSource* dataSource() const { return link_.dataSource(); }
    QString dataField() const { return link_.fieldName(); }
    db::Field* field() const { return link_.field(); }
    FieldLink& link() { return link_; }
    const FieldLink& link() const { return link_; }

protected:
    explicit DataControl(QWidget* widget) : link_(widget, this) {}
    void bindTo(db::DataSource* source, const QString& field);

private:
    friend class FieldLink;
    // Shows the field's value; field is nullptr when there is nothing to show.
    virtual void showField(const db::Field* field) = 0;
    // The value to write into the field.
    virtual QVariant controlValue() const { return {}; }
    // Applies the effective read-only state.
    virtual void setEditable(bool) {}

    FieldLink link_;
};

// The text an editor offers for changing a field's value v: the value itself, without the display
// format. Numbers with a scale show that many decimals, other floats every digit they hold, flags
// the field's own words (True/False) and date-times their date, with the time when there is one.
// Edit boxes and grid cells offer the same text.
QString editText(const db::Field& f, const QVariant& v);

// A criterion's entry holds no more than the text column it is compared with, so a search never
// sends the database more than the column could match. A column of unknown size sets no limit.
void limitToColumn(QLineEdit* edit, const QString& table, const QString& column);
// The same for a window's criteria at once.
struct ColumnEntry {
    QLineEdit* edit;
    const char* table;
    const char* column;
};
void limitToColumns(std::initializer_list<ColumnEntry> entries);

// Single-line edit of a field. Its length is limited to the field's size unless set.
class DbEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
    DbEdit(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }
    // Typed letters become capitals as they are typed.
    void setUpperCase(bool on);
    // A limit of the window's own; 0 goes back to the field's size.
    void setMaxLength(int length);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;

    bool upperCase_ = false;
    int maxLength_ = 0;
};

// Multi-line text of a field.
class DbMemo : public QPlainTextEdit, public DataControl {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    DbMemo(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;
    void limitLength();
};

// A yes/no field. By default ticked means true; setValues() serves fields that keep other values
// (for example '1' and '0').
class DbCheckBox : public QCheckBox, public DataControl {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    DbCheckBox(db::DataSource* source, const QString& field, const QString& text = {}, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }
    void setValues(const QVariant& checked, const QVariant& unchecked);

protected:
    void nextCheckState() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;

    QVariant checkedValue_ = true;
    QVariant uncheckedValue_ = false;
    bool editable_ = false;
};

// A date field with a calendar popup; empty while the field is null.
class DbDateEdit : public DateBox, public DataControl {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    DbDateEdit(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void init();
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;
};

// Read-only text of a field as grids show it (display format applied).
class DbText : public QLabel, public DataControl {
    Q_OBJECT
public:
    explicit DbText(QWidget* parent = nullptr);
    DbText(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

private:
    void showField(const db::Field* field) override;
};

// A picture kept as bytes (JPEG and the like) in a field; empty when the bytes do not decode.
class DbImage : public QLabel, public DataControl {
    Q_OBJECT
public:
    explicit DbImage(QWidget* parent = nullptr);
    DbImage(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    QByteArray imageBytes() const;
    // Writes the bytes into the field, starting the edit where AutoEdit allows; throws when the
    // dataset is not editing afterwards.
    void setImageBytes(const QByteArray& bytes);
    bool hasPicture() const { return hasPicture_; }

private:
    void showField(const db::Field* field) override;

    bool hasPicture_ = false;
};

} // namespace ui
