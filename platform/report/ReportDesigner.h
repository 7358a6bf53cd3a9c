#pragma once

#include "ReportTemplate.h"

#include <QDialog>
#include <QList>
#include <QObject>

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

class Report;

// What the designer edits: a template with undo. Every change goes through these operations,
// which the designer's mouse and property panel call; tests call them the same way.
class DesignerModel : public QObject {
    Q_OBJECT
public:
    explicit DesignerModel(const Template& t = {}, QObject* parent = nullptr);

    const Template& reportTemplate() const { return t_; }
    void reset(const Template& t); // no undo across it; counts as saved
    void replace(const Template& t); // the whole template, undoable
    // Whether the template differs from the one last loaded or saved.
    bool isModified() const { return t_ != saved_; }
    void setSaved() { saved_ = t_; }

    int addBand(BandKind kind, double height);
    void removeBand(int band);
    void setBandHeight(int band, double height);
    void setBandDataset(int band, const QString& dataset);
    int addItem(int band, const Item& item);
    void removeItem(int band, int item);
    void setItem(int band, int item, const Item& value);
    void setItemRect(int band, int item, const QRectF& rect);
    // Moves an item into another band; returns its index there.
    int moveItem(int band, int item, int toBand, const QRectF& rect);
    void setPage(const PageSetup& page);
    void setMainDataset(const QString& name);
    void setTitle(const QString& title);

    bool canUndo() const { return !undo_.isEmpty(); }
    void undo();

signals:
    void changed();

private:
    void remember();
    Template t_;
    QList<Template> undo_;
    Template saved_;
};

// The page of a template: paper, orientation and margins.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup& setup, QWidget* owner = nullptr);
    PageSetup setup() const;

    QComboBox* paper;
    QDoubleSpinBox* width;
    QDoubleSpinBox* height;
    QComboBox* orientation;
    QDoubleSpinBox* left;
    QDoubleSpinBox* top;
    QDoubleSpinBox* right;
    QDoubleSpinBox* bottom;
};

class DesignScene;

// The template designer: the page with its bands and items on a graphics view, a tool bar to
// add bands and items, and a panel for the selected one's properties.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(Report& report, QWidget* owner = nullptr);
    ~ReportDesigner() override;

    DesignerModel& model() { return model_; }
    QGraphicsView* view() const { return view_; }
    // Selection: the band, and the item in it (-1 for the band itself).
    void select(int band, int item);
    int selectedItem() const { return item_; }

    bool openTemplate(const QString& path);
    bool saveTemplate(const QString& path);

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
    QCheckBox* frames_[4] = {};
    QDoubleSpinBox* lineWidth_ = nullptr;
    QDoubleSpinBox* geometry_[4] = {};
    QCheckBox* fill_ = nullptr;

    friend class DesignScene;
};

} // namespace report
