#pragma once

#include "DataSet.h"
#include "DataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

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

} // namespace ui
