#pragma once

#include "DataSetModel.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QTableView;

namespace db {
class DataSet;
class DataSource;
} // namespace db

namespace ui {

// The find dialog: a modal list of a dataset's rows in chosen columns with incremental search on
// the first column. OK makes the chosen row the dataset's current row; Cancel leaves the dataset
// where it was. Choosing a row in the list does not move the dataset before OK.
class LookupDialog : public QDialog {
    Q_OBJECT
public:
    LookupDialog(QWidget* owner, db::DataSet* set, const QList<GridColumn>& columns,
                 const QString& caption = QStringLiteral("查找"));
    ~LookupDialog() override;

    // Shows the dialog modally; true when the user confirmed a row (it is current then).
    static bool execute(QWidget* owner, db::DataSet* set, const QList<GridColumn>& columns,
                        const QString& caption = QStringLiteral("查找"));
    // When set, execute() calls it instead of the modal loop; it drives the dialog through the
    // methods below (typeSearch, selectRow, accept, reject). A dialog left open counts as Cancel.
    static std::function<void(LookupDialog&)> testDriver;

    // Puts a text into the search edit as if typed; the selection moves to the first row whose
    // first column starts with it (case-insensitive). No match keeps the selection.
    void typeSearch(const QString& text);
    void selectRow(int dataSetRow);
    int selectedRow() const; // dataset row; -1 when none
    // The text of a row in a column, as the list shows it.
    QString cellText(int dataSetRow, int column) const;

    QLineEdit* searchEdit() const { return search_; }
    QTableView* grid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);

    db::DataSet* set_;
    db::DataSource* source_;
    DataSetModel* model_;
    QTableView* grid_;
    QLineEdit* search_;
};

} // namespace ui
