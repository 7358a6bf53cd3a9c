/*
 * Shows and edits a product's picture: a dataset of tProductImage rows bound to the window's
 * product through its master source, a label showing the stored JPEG, and buttons to choose,
 * delete or save it to a file. A chosen file is checked for size and JPEG content, then written
 * into the fImage field of a new or existing row. The window later calls post() or discard() to
 * store or drop it together with the product. Every data or state change of the dataset redraws
 * the label and keeps the bytes shown, which 图片另存 writes out unchanged.
 */
#include "ProductPicturePage.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DbImage.h"
#include "FileDialog.h"
#include "FormBase.h"
#include "InfoBase.h"
#include "Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

// Both hooks start empty; the constructor fills them only when one is still empty, so a choice set
// earlier is kept.
PictureFiles::Open PictureFiles::open;
PictureFiles::Save PictureFiles::save;

// Overwrites both hooks with the file dialogs, whatever was set before.
void PictureFiles::restoreDialogs()
{
    open = [](QWidget* owner, const QString& title, const QString& filter) {
        return ui::FileDialog::openFileName(owner, title, filter);
    };
    save = [](QWidget* owner, const QString& title, const QString& filter, const QString& preset) {
        // The question about an existing file is the window's own.
        return ui::FileDialog::saveFileName(owner, title, filter, false, QStringLiteral("jpg"), preset);
    };
}

namespace {

// The :fID parameter is filled through the master source the constructor sets (the window's
// dsBaseInfo), so the rows are those of the window's current product.
const QString kImageSql = QStringLiteral("Select * from tProductImage\nWhere fProductID=:fID");

const QString kAskDeletePicture = QStringLiteral("您确定要删除当前图片吗?");
const QString kAskOverwrite = QStringLiteral("文件已经存在，是否覆盖？");
const QString kSaveFileFailed = QStringLiteral("保存文件失败！");
const QString kPictureTooBig = QStringLiteral("图片文件太大（不能超过10MB），未载入！");
const QString kNotJpeg = QStringLiteral("所选文件不是JPEG图片，未载入！");
const QString kPictureTooLarge = QStringLiteral("图片尺寸太大，未载入！");
const QString kCannotRead = QStringLiteral("无法读取所选文件！");
const QString kOpenTitle = QStringLiteral("选择图片");
const QString kOpenFilter = QStringLiteral("图片文件(*.jpg *.jpeg)");
const QString kSaveTitle = QStringLiteral("保存图片");
const QString kSaveFilter = QStringLiteral("图片文件(*.jpg)");

// The picture, when the bytes read as a JPEG image; a large photo is shown scaled down (the
// stored bytes stay the file's).
QImage jpegImage(const QByteArray& bytes, ui::PictureRead* outcome = nullptr)
{
    // The outcome tells a picture too large to show apart from other failures; btSelectPicClick
    // picks its message from it.
    return ui::readPicture(bytes, "JPEG", outcome);
}

} // namespace

ProductPicturePage::ProductPicturePage(TfrmInfoBase& form, QWidget* parent) : QWidget(parent), form_(form)
{
    if (!PictureFiles::open || !PictureFiles::save)
        PictureFiles::restoreDialogs();
    setObjectName(QStringLiteral("tsPicture"));
    // The dataset and its source are owned by the window, not by the page.
    QProductImage = new db::DataSet(form.QBaseInfo->connection(), &form);
    QProductImage->setObjectName(QStringLiteral("QProductImage"));
    QProductImage->setSql(kImageSql);
    QProductImage->setMasterSource(form.dsBaseInfo);
    QProductImage->afterInsert = [this](db::DataSet& set) { QProductImageAfterInsert(set); };
    dsProductImage = new db::DataSource(QProductImage, &form);
    dsProductImage->setAutoEdit(false);
    // Data and state changes both redraw, so opening, cancelling or moving to another product
    // refreshes the label and the 另存 button.
    connect(dsProductImage, &db::DataSource::dataChanged, this, [this] { dsProductImageDataChange(); });
    connect(dsProductImage, &db::DataSource::stateChanged, this, [this] { dsProductImageDataChange(); });

    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShadow(QFrame::Sunken);
    scroll->setFrameShape(QFrame::Panel);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgProduct = new QLabel(scroll);
    imgProduct->setObjectName(QStringLiteral("imgProduct"));
    imgProduct->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(imgProduct);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    btSelectPic = new QPushButton(QStringLiteral("选择图片[&S]"), this);
    btSelectPic->setObjectName(QStringLiteral("btSelectPic"));
    btDeletePic = new QPushButton(QStringLiteral("删除图片[&D]"), this);
    btDeletePic->setObjectName(QStringLiteral("btDeletePic"));
    btPicSaveAs = new QPushButton(QStringLiteral("图片另存[&O]"), this);
    btPicSaveAs->setObjectName(QStringLiteral("btPicSaveAs"));
    buttons->addStretch(1);
    for (QPushButton* b : {btSelectPic, btDeletePic, btPicSaveAs}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btSelectPic, &QPushButton::clicked, this, [this] { ui::guarded(&form_, [this] { btSelectPicClick(); }); });
    connect(btDeletePic, &QPushButton::clicked, this, [this] { ui::guarded(&form_, [this] { btDeletePicClick(); }); });
    connect(btPicSaveAs, &QPushButton::clicked, this, [this] { ui::guarded(&form_, [this] { btPicSaveAsClick(); }); });
}

void ProductPicturePage::open()
{
    if (!QProductImage->isActive())
        QProductImage->open();
}

// 另存 is not set here; it follows whether a picture is shown.
void ProductPicturePage::enableFor(bool lines)
{
    btSelectPic->setEnabled(lines);
    btDeletePic->setEnabled(lines);
}

// Drops a row appended or edited but not posted; with nothing pending it does nothing.
void ProductPicturePage::discard()
{
    if (QProductImage->isEditing())
        QProductImage->cancel();
}

void ProductPicturePage::post()
{
    if (QProductImage->isEditing())
        QProductImage->post();
}

// A row appended by btSelectPicClick gets the window's current product fID, so it belongs to the
// product shown.
void ProductPicturePage::QProductImageAfterInsert(db::DataSet& DataSet)
{
    DataSet.field(QStringLiteral("fProductID")).setValue(form_.QBaseInfo->field(QStringLiteral("fID")).value());
}

void ProductPicturePage::dsProductImageDataChange()
{
    // With the dataset closed, no current row (recNo below 0) or no fImage column, the bytes are
    // empty, the picture is null and the label is cleared.
    const db::Field* image = QProductImage->isActive() && QProductImage->recNo() >= 0
                                 ? QProductImage->findField(QStringLiteral("fImage"))
                                 : nullptr;
    const QByteArray bytes = image ? image->asBytes() : QByteArray();
    const QImage picture = jpegImage(bytes);
    if (picture.isNull()) {
        imgProduct->clear();
        pictureShown_.clear();
    } else {
        imgProduct->setPixmap(QPixmap::fromImage(picture));
        // Kept only when the bytes decode, so 另存 writes exactly the stored file, not a re-encoded
        // image.
        pictureShown_ = bytes;
    }
    btPicSaveAs->setEnabled(!picture.isNull());
}

void ProductPicturePage::btSelectPicClick()
{
    const QString path = PictureFiles::open(&form_, kOpenTitle, kOpenFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    const QFileInfo info(path);
    // A directory or a file that cannot be opened is refused before any read.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        showErrorBox(&form_, kCannotRead);
        return;
    }
    if (file.size() > kMaxPictureBytes) {
        showErrorBox(&form_, kPictureTooBig);
        return;
    }
    // Reading one byte past the limit catches a file that turns out longer than its reported size:
    // with the limit 10485760, a read of 10485761 bytes means the file is over.
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    if (bytes.size() > kMaxPictureBytes) {
        showErrorBox(&form_, kPictureTooBig);
        return;
    }
    ui::PictureRead outcome;
    // The decode check comes before the dataset is touched, so a refused file leaves the picture
    // being held unchanged.
    if (jpegImage(bytes, &outcome).isNull()) {
        showErrorBox(&form_, outcome == ui::PictureRead::TooLarge ? kPictureTooLarge : kNotJpeg);
        return;
    }
    // No row, or a row with no product id yet, means an appended row; if one is already pending a
    // second choice reuses it instead of appending another.
    if (QProductImage->isEmpty() || QProductImage->field(QStringLiteral("fProductID")).isNull()) {
        if (!QProductImage->isEditing())
            QProductImage->append();
    } else {
        QProductImage->edit();
    }
    // The file's bytes are stored as read; the decoded image served only as the check.
    QProductImage->field(QStringLiteral("fImage")).setValue(bytes);
}

void ProductPicturePage::btDeletePicClick()
{
    if (!QProductImage->isActive() || QProductImage->isEmpty())
        return;
    if (!askOkCancel(&form_, kAskDeletePicture))
        return;
    QProductImage->remove();
}

// Example: " ../a:b " is trimmed to "../a:b", the slash and colon become "_" giving ".._a_b", and
// the leading dots are stripped, leaving "_a_b". An empty code gives an empty preset.
QString ProductPicturePage::pictureFileName(const QString& code)
{
    QString name = code.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name;
}

void ProductPicturePage::btPicSaveAsClick()
{
    if (pictureShown_.isEmpty())
        return;
    const QString path = PictureFiles::save(&form_, kSaveTitle, kSaveFilter,
                                            pictureFileName(form_.QBaseInfo->field(QStringLiteral("fCode")).asString()));
    if (path.isEmpty())
        return;
    // The overwrite question is asked here because the save dialog is told not to ask it.
    if (QFileInfo::exists(path) && !askOkCancel(&form_, kAskOverwrite))
        return;
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pictureShown_) != pictureShown_.size() || !file.commit())
        showErrorBox(&form_, kSaveFileFailed);
}
