#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QGridLayout;
class QHeaderView;
class QWidget;

namespace db {
class DataSet;
class DataSource;
class Params;
} // namespace db

namespace ui {
class DbEdit;
}

// The two-column field pages of the customer and product windows: a label and its control per
// cell, left to right and then down. The labels are kept so the fields can be named after them.
class FieldGrid {
public:
    FieldGrid(QWidget* panel, QHash<QString, QString>& labels);

    void place(const QString& label, QWidget* control);
    // A control across both columns, on a row of its own.
    void placeWide(QWidget* control);
    // The rows keep their height; what is left stays below them.
    void stretchBelow();

private:
    QWidget* panel_;
    QGridLayout* grid_;
    QHash<QString, QString>& labels_;
    int slot_ = 0;
};

// An edit of a field, named after it.
ui::DbEdit* fieldEdit(db::DataSource* source, const char* field, QWidget* panel);

// The grid of a two-column form, without any cells yet.
QGridLayout* fieldGrid(QWidget* panel);

// Gives the fields the captions of their edits; a label set before stays.
void labelFields(db::DataSet& set, const QHash<QString, QString>& labels);

// The edits and memos placed straight on these pages follow the window's editing state.
void setPagesReadOnly(const QList<QWidget*>& pages, bool readOnly);

// The list's header as both windows show it.
void styleListHeader(QHeaderView* header);

// Replaces the list's statement by a search's and opens it.
void openSearch(db::DataSet& list, const QString& sql, const db::Params& params);

// Lists the rows under a node of a code tree: the statement ends in a LIKE ... ESCAPE '!' on
// param, and the node's code is taken literally.
void listUnderNode(db::DataSet& list, const QString& sql, const QString& param, const QString& nodeCode);
