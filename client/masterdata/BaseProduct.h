#pragma once

#include "LookupProduct.h"
#include "TreeInfoForm.h"

#include <QPointer>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;

namespace db {
class StoredProc;
}

namespace ui {
class DataGrid;
} // namespace ui

// Where the picture buttons ask for a file name: the file dialogs, or a test's choice. An empty
// name means the dialog was cancelled.
struct PictureFiles {
    using Open = std::function<QString(QWidget* owner, const QString& title, const QString& filter)>;
    using Save = std::function<QString(QWidget* owner, const QString& title, const QString& filter, const QString& preset)>;
    static Open open;
    static Save save;
    static void restoreDialogs();
};

// The products (tProduct): the product-type tree narrows the list, the pages of fields, 复制 of
// the current product, the bill of material (tBOM) and the picture (tProductImage) of a product
// being modified. The product row, its lines and its picture are written by one transaction.
class TfrmBaseProduct : public TreeInfoForm {
    Q_OBJECT
public:
    explicit TfrmBaseProduct(QWidget* owner = nullptr);

    // Pictures bigger than this are refused.
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

    db::DataSet* QProductType;
    db::DataSource* dsProductType;
    db::DataSet* adoqUnits;
    db::DataSource* dsUnits;
    db::DataSet* QBOM;
    db::DataSource* dsBOM;
    db::DataSet* QProducts;
    db::DataSource* dsProducts;
    db::StoredProc* spBomPartCheck;
    db::DataSet* QCopyBOM;
    db::DataSet* QProductImage;
    db::DataSource* dsProductImage;

    ui::Action* acCopy;
    ui::Action* acAddLine;
    ui::Action* acCopyBom;
    ui::Action* acDelLine;
    ui::Action* acSaveLine;
    ui::Action* acCancelLine;
    QMenu* pmCopy;

    QWidget* tsBom;
    QWidget* tsPicture;
    QWidget* ToolBar1;
    ui::DataGrid* wwDGBom;
    QLabel* imgProduct;
    QPushButton* btSelectPic;
    QPushButton* btDeletePic;
    QPushButton* btPicSaveAs;

    // The file name the picture is offered under: the product code with the characters a file
    // name cannot hold replaced.
    static QString pictureFileName(const QString& code);

protected:
    void FormCreate() override;
    void FormClose(CloseAction& Action) override;
    void acNewExecute() override;
    void acSaveExecute() override;
    void acCancelExecute() override;
    virtual void acCopyExecute();
    void QBaseInfoBeforePost(db::DataSet& DataSet) override;
    void QBaseInfoAfterPost(db::DataSet& DataSet) override;
    virtual void QBaseInfoAfterInsert(db::DataSet& DataSet);
    void dsBaseInfoStateChange() override;
    virtual void dxDBTreeList1ChangeNode();
    void QBaseInfoAfterOpen(db::DataSet& DataSet) override;
    SearchDialog* searchDialog() const override;
    void showEvent(QShowEvent* event) override;
    QList<db::DataSet*> WriteSets() override;
    void WriteWithRow() override;

    // The bill of material.
    virtual void acAddLineExecute();
    virtual void acDelLineExecute();
    virtual void acSaveLineExecute();
    virtual void acCancelLineExecute();
    virtual void acCopyBomExecute();
    virtual void QBOMBeforeInsert(db::DataSet& DataSet);
    virtual void QBOMAfterInsert(db::DataSet& DataSet);
    virtual void QBOMfPartIDValidate(db::Field& Sender);

    // The picture.
    virtual void btSelectPicClick();
    virtual void btDeletePicClick();
    virtual void btPicSaveAsClick();
    virtual void QProductImageAfterInsert(db::DataSet& DataSet);
    virtual void dsProductImageDataChange();

private:
    void buildPages();
    void buildBomPage();
    void buildPicturePage();
    void discardDetails();
    void dropLineWithoutPart();
    // Writes the held lines and checks what is stored then: no part twice, no product inside itself.
    void writeLines();
    [[noreturn]] void refuseLine(const QString& text);
    bool isProductId(const db::Field& field) const;

    bool shown_ = false;
    QByteArray pictureShown_;
};

// The product search dialog the window created and that is still there.
extern QPointer<TfrmLookupProduct> frmLookupProduct;
