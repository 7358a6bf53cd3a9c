#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class TfrmInfoBase;

namespace db {
class DataSet;
class DataSource;
} // namespace db

// Where the picture buttons ask for a file name: the file dialogs, or a test's choice. An empty
// name means the dialog was cancelled.
struct PictureFiles {
    using Open = std::function<QString(QWidget* owner, const QString& title, const QString& filter)>;
    using Save = std::function<QString(QWidget* owner, const QString& title, const QString& filter, const QString& preset)>;
    static Open open;
    static Save save;
    static void restoreDialogs();
};

// The picture (tProductImage) of the product the window modifies: a JPEG chosen from a file is
// held until the product is saved; the picture shown can be saved to a file.
class ProductPicturePage : public QWidget {
    Q_OBJECT
public:
    // The dataset belongs to the window like its others.
    ProductPicturePage(TfrmInfoBase& form, QWidget* parent);

    // Pictures bigger than this are refused.
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

    db::DataSet* QProductImage;
    db::DataSource* dsProductImage;

    QLabel* imgProduct;
    QPushButton* btSelectPic;
    QPushButton* btDeletePic;
    QPushButton* btPicSaveAs;

    // The file name the picture is offered under: the product code with the characters a file
    // name cannot hold replaced.
    static QString pictureFileName(const QString& code);

    void open();
    // Shows the picture the dataset holds (also whenever the dataset changes).
    void dsProductImageDataChange();
    // A picture may be chosen or deleted only for a saved product being modified.
    void enableFor(bool lines);
    // Drops a picture not yet stored (the product's edit ends without a save).
    void discard();
    // Stores a picture chosen meanwhile (inside the product's transaction).
    void post();

private:
    void btSelectPicClick();
    void btDeletePicClick();
    void btPicSaveAsClick();
    void QProductImageAfterInsert(db::DataSet& DataSet);

    TfrmInfoBase& form_;
    QByteArray pictureShown_;
};
