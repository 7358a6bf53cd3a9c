#pragma once

#include "ReportTemplate.h"

#include <QList>
#include <QObject>

namespace report {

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

} // namespace report
