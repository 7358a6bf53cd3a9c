#pragma once

#include "DataControl.h"
#include "DbCheckBox.h"
#include "DbDateEdit.h"
#include "DbEdit.h"
#include "DbImage.h"
#include "DbMemo.h"
#include "DbText.h"
#include "FieldLink.h"

#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <initializer_list>

namespace ui {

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

} // namespace ui
