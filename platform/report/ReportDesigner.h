/*
 * Declares the report-template designer dialog. It edits the Report it is given by reference,
 * keeps its own DesignerModel, and shows the page on a graphics view backed by a DesignScene.
 * DesignScene is a friend, so it can reach the dialog's private selection and panel state. The
 * selected band or item is edited through a stacked property panel. The selection is a band index
 * and an item index, and both start at -1.
 */
#pragma once

#include "DesignerModel.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolBar;
class QAction;

namespace report {

class DesignScene;
class Report;

// The template designer: the page with its bands and items on a graphics view, a tool bar to
// add bands and items, and a panel for the selected one's properties.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // The dialog keeps a reference to report rather than a copy, so the Report must outlive the
    // dialog.
    explicit ReportDesigner(Report& report, QWidget* owner = nullptr);
    ~ReportDesigner() override;

    DesignerModel& model() { return model_; }
    QGraphicsView* view() const { return view_; }
    // Selection: the band, and the item in it (-1 for the band itself).
    void select(int band, int item);
    // Returns item_ as stored: -1 when the band itself is selected and also before anything is
    // selected.
    int selectedItem() const { return item_; }

    bool openTemplate(const QString& path);
    bool saveTemplate(const QString& path);

    // The actions are public, so code outside the class can reach and trigger them directly.
    QAction* acNew;
    QAction* acOpen;
    QAction* acSave;
    QAction* acSaveAs;
    QAction* acUndo;
    QAction* acDelete;
    QAction* acText;
    QAction* acField;
    QAction* acLine;
    QAction* acRect;
    QAction* acImage;
    QAction* acPage;
    QAction* acPreview;
    QAction* acClose;

protected:
    // Overridden so the dialog's own handling runs whenever it closes with any result.
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildTools();
    void buildPanel();
    void rebuild();
    void showProperties();
    void applyItem();
    void applyBand();
    void addItem(ItemKind kind, const QString& text = {});
    void deleteSelected();
    void insertField();
    QStringList fieldChoices() const;

    Report& report_;
    // Held by value, so the model lives and dies with the dialog.
    DesignerModel model_;
    QString path_;
    QToolBar* bar_ = nullptr;
    QGraphicsView* view_ = nullptr;
    DesignScene* scene_ = nullptr;
    int band_ = -1;
    int item_ = -1;
    bool filling_ = false;

    // Property panel.
    QStackedWidget* panel_ = nullptr;
    QLabel* bandKind_ = nullptr;
    QDoubleSpinBox* bandHeight_ = nullptr;
    QComboBox* bandDataset_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QComboBox* field_ = nullptr;
    QLineEdit* format_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QComboBox* hAlign_ = nullptr;
    QComboBox* vAlign_ = nullptr;
    QCheckBox* wrap_ = nullptr;
    QCheckBox* hideZeros_ = nullptr;
    // Both arrays start with all four slots null and stay null until their widgets are created.
    QCheckBox* frames_[4] = {};
    QDoubleSpinBox* lineWidth_ = nullptr;
    QDoubleSpinBox* geometry_[4] = {};
    QCheckBox* fill_ = nullptr;

    friend class DesignScene;
};

} // namespace report
