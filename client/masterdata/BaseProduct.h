#pragma once

#include "LookupProduct.h"
#include "ProductBomPage.h"
#include "ProductPicturePage.h"
#include "TreeInfoForm.h"

#include <QPointer>

class QMenu;

// The products (tProduct): the product-type tree narrows the list, the pages of fields, 复制 of
// the current product, the bill of material (tBOM) and the picture (tProductImage) of a product
// being modified. The product row, its lines and its picture are written by one transaction.
class TfrmBaseProduct : public TreeInfoForm {
    Q_OBJECT
public:
    explicit TfrmBaseProduct(QWidget* owner = nullptr);

    db::DataSet* QProductType;
    db::DataSource* dsProductType;
    db::DataSet* adoqUnits;
    db::DataSource* dsUnits;

    ui::Action* acCopy;
    QMenu* pmCopy;

    // The pages of the bill of material and of the picture.
    ProductBomPage* tsBom;
    ProductPicturePage* tsPicture;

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

private:
    void buildPages();
    void discardDetails();
    static void QBaseInfofCodeChange(db::Field& code);

    bool shown_ = false;
};

// The product search dialog the window created and that is still there.
extern QPointer<TfrmLookupProduct> frmLookupProduct;
