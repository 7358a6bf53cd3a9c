#pragma once

#include "FormBase.h"

class QLineEdit;
class QToolBar;
class QToolButton;
class QAction;

#include "DataSetModel.h"
#include "ListGrid.h"

#include <QList>

namespace ui {
class ListGrid;
class LookupCombo;
}

namespace db {
class Connection;
class DataSet;
} // namespace db

// The list window: an MDI child shown maximised, a tool bar of large captioned buttons and a grid
// filling the rest. The base gives the Excel export and the close; every other button is declared
// here without behaviour, and each window shows the buttons it needs and binds its own handlers.
class Tbaseform : public TfrmBase {
    Q_OBJECT
public:
    explicit Tbaseform(const QString& formName, QWidget* owner = nullptr);

    // Enter never moves on in the list windows: their criteria boxes give Enter their own meaning.
    bool IsEditControlActive() override { return false; }

    // Runs once, when the window is first shown (after it is maximised), inside the error boundary.
    virtual void FormShow() {}

    // "导出EXCEL": every row of the grid into a workbook the user names.
    virtual void ToolButton4Click();
    // What the workbook names above the rows and beside the sums; nothing unless a window says.
    virtual ui::ExportCaptions exportCaptions() const { return {}; }
    // "关闭": closes the window; the main tool bar comes back only when no other list window is left.
    virtual void ToolButton9Click();

    // Shows or hides a button together with the separator that stands before it.
    void setButtonShown(QToolButton* button, bool shown);
    // A button after the base's ones (the report windows' printing), with its separator.
    QToolButton* addToolButton(const QString& name, const QString& caption, const QString& hint);

    QToolBar* ToolBar1;
    QToolButton* ToolButton1; // 增加
    QToolButton* ToolButton2; // 修改信息
    QToolButton* ToolButton3; // 删除信息
    QToolButton* ToolButton6; // 查询
    QToolButton* ToolButton4; // 导出EXCEL
    QToolButton* ToolButton5; // 打印
    QToolButton* ToolButton9; // 关闭
    QWidget* Panel1;
    QWidget* Panel3;
    ui::ListGrid* dxDBGrid1;

    // Keeps what these datasets show across a reconnect of their connection (the main window
    // reconnects whenever it is activated, which closes every dataset on it): the rows are put
    // back when the connection opens again, without reading them anew.
    void keepAcrossReconnect(db::Connection* connection, const QList<db::DataSet*>& sets);

    // How many MDI children the main window holds now (the closing one included until it is gone).
    static int mdiChildCount();
    static void showMainToolBar(bool shown);

protected:
    void FormClose(CloseAction& action) override;
    void showEvent(QShowEvent* event) override;

    // A criteria combo over a look-up list: drops down while typing, clears with Delete.
    static ui::LookupCombo* criteriaCombo(QWidget* panel, const char* name, db::DataSet* rows, const QString& key,
                                          const QString& shown, const QList<ui::GridColumn>& columns);
    // Reads the look-up lists again (opens those not open yet), as a window does when shown.
    static void readLists(std::initializer_list<db::DataSet*> lists);
    // The criteria combos' lists: customers by name, products by code.
    static const QString& customerListSql();
    static const QString& productListSql();
    // The name and size (规格) of the product picked in a criteria combo's list, shown beside
    // it; both emptied when the combo is empty or the list has no row.
    static void showPickedProduct(const ui::LookupCombo* combo, const db::DataSet* products, QLineEdit* name,
                                  QLineEdit* size);

private:
    QToolButton* addButton(const QString& name, const QString& caption, const QString& hint);
    bool maximised_ = false;
    bool shown_ = false;
};
