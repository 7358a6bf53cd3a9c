#pragma once

#include <QWidget>

class TfrmInfoBase;

namespace db {
class DataSet;
class DataSource;
class Field;
class StoredProc;
} // namespace db

namespace ui {
class Action;
class DataGrid;
} // namespace ui

// The bill of material (tBOM) of the product the window modifies: its lines are held until the
// product is saved, or written at once by the page's own 保存, with the checks that no part is
// listed twice and no product ends up inside itself.
class ProductBomPage : public QWidget {
    Q_OBJECT
public:
    // The datasets belong to the window like its others and outlive the page's grid; the
    // actions are the window's too, with the page's tool bar built from them.
    ProductBomPage(TfrmInfoBase& form, QWidget* parent);

    db::DataSet* QBOM;
    db::DataSource* dsBOM;
    db::DataSet* QProducts;
    db::DataSource* dsProducts;
    db::StoredProc* spBomPartCheck;
    db::DataSet* QCopyBOM;

    ui::Action* acAddLine;
    ui::Action* acCopyBom;
    ui::Action* acDelLine;
    ui::Action* acSaveLine;
    ui::Action* acCancelLine;

    QWidget* ToolBar1;
    ui::DataGrid* wwDGBom;

    void open();
    // The parts to choose from again, after a product was saved.
    void refreshParts();
    // Lines may be added, copied, saved and cancelled only for a saved product being modified.
    void enableFor(bool editing, bool lines);
    // Drops the held lines (the product's edit ends without a save).
    void discard();
    // Writes the held lines and checks what is stored then: no part twice, no product inside itself.
    void writeLines();

private:
    void acAddLineExecute();
    void acDelLineExecute();
    void acSaveLineExecute();
    void acCancelLineExecute();
    void acCopyBomExecute();
    void QBOMBeforeInsert(db::DataSet& DataSet);
    void QBOMAfterInsert(db::DataSet& DataSet);
    void QBOMfPartIDValidate(db::Field& Sender);

    void bind(ui::Action* action, void (ProductBomPage::*handler)());
    void dropLineWithoutPart();
    [[noreturn]] void refuseLine(const QString& text);
    bool isProductId(const db::Field& field) const;

    TfrmInfoBase& form_;
};
