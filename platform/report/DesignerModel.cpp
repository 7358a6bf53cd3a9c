/*
 * Holds the template being edited, a copy of the last loaded or saved state for isModified, and an
 * undo stack of whole-template copies. Each edit first checks its indexes and returns early when
 * nothing would change. It then calls remember() to push the current template, applies the change,
 * and emits changed(). undo() pops the latest copy back.
 */
#include "DesignerModel.h"

namespace report {

DesignerModel::DesignerModel(const Template& t, QObject* parent) : QObject(parent), t_(t), saved_(t) {}

void DesignerModel::reset(const Template& t)
{
    t_ = t;
    // The history is cleared so undo cannot bring back a template from before the load.
    saved_ = t;
    undo_.clear();
    emit changed();
}

void DesignerModel::replace(const Template& t)
{
    // Unlike the single-field setters, this records an undo step even if the template is equal.
    remember();
    t_ = t;
    emit changed();
}

void DesignerModel::remember()
{
    undo_ << t_;
    // At most 200 copies are kept; the oldest is dropped first.
    if (undo_.size() > 200)
        undo_.removeFirst();
}

void DesignerModel::undo()
{
    if (undo_.isEmpty())
        return;
    // saved_ is not touched, so undoing back to the saved state makes isModified false again.
    t_ = undo_.takeLast();
    emit changed();
}

int DesignerModel::addBand(BandKind kind, double height)
{
    remember();
    Band b;
    b.kind = kind;
    // The height is at least 1 mm; insertBand chooses the position and returns the index.
    b.height = std::max(1.0, height);
    const int at = t_.insertBand(b);
    emit changed();
    return at;
}

void DesignerModel::removeBand(int band)
{
    if (band < 0 || band >= t_.bands.size())
        return;
    remember();
    // Bands after the removed one shift down by one index.
    t_.bands.removeAt(band);
    emit changed();
}

void DesignerModel::setBandHeight(int band, double height)
{
    // The no-change test compares the requested height, before the clamp to 1.
    if (band < 0 || band >= t_.bands.size() || t_.bands[band].height == height)
        return;
    remember();
    t_.bands[band].height = std::max(1.0, height);
    emit changed();
}

void DesignerModel::setBandDataset(int band, const QString& dataset)
{
    if (band < 0 || band >= t_.bands.size() || t_.bands[band].dataset == dataset)
        return;
    remember();
    t_.bands[band].dataset = dataset;
    emit changed();
}

int DesignerModel::addItem(int band, const Item& item)
{
    if (band < 0 || band >= t_.bands.size())
        return -1;
    remember();
    t_.bands[band].items << item;
    emit changed();
    // The item is appended, so its index is the last one.
    return int(t_.bands[band].items.size() - 1);
}

void DesignerModel::removeItem(int band, int item)
{
    if (band < 0 || band >= t_.bands.size() || item < 0 || item >= t_.bands[band].items.size())
        return;
    remember();
    t_.bands[band].items.removeAt(item);
    emit changed();
}

void DesignerModel::setItem(int band, int item, const Item& value)
{
    if (band < 0 || band >= t_.bands.size() || item < 0 || item >= t_.bands[band].items.size()
        || t_.bands[band].items[item] == value)
        return;
    remember();
    t_.bands[band].items[item] = value;
    emit changed();
}

void DesignerModel::setItemRect(int band, int item, const QRectF& rect)
{
    if (band < 0 || band >= t_.bands.size() || item < 0 || item >= t_.bands[band].items.size())
        return;
    Item value = t_.bands[band].items[item];
    value.rect = rect;
    // Going through setItem keeps its no-change test and undo step.
    setItem(band, item, value);
}

int DesignerModel::moveItem(int band, int item, int toBand, const QRectF& rect)
{
    if (band == toBand) {
        setItemRect(band, item, rect);
        // Within one band only the rectangle changes and the index stays.
        return item;
    }
    if (band < 0 || band >= t_.bands.size() || toBand < 0 || toBand >= t_.bands.size() || item < 0
        || item >= t_.bands[band].items.size())
        return -1;
    remember();
    // Items after the taken one in the source band shift down; the moved item is appended, so its
    // new index is the last of the target band.
    Item value = t_.bands[band].items.takeAt(item);
    value.rect = rect;
    t_.bands[toBand].items << value;
    emit changed();
    return int(t_.bands[toBand].items.size() - 1);
}

void DesignerModel::setPage(const PageSetup& page)
{
    if (t_.page == page)
        return;
    remember();
    t_.page = page;
    emit changed();
}

void DesignerModel::setMainDataset(const QString& name)
{
    if (t_.mainDataset == name)
        return;
    remember();
    t_.mainDataset = name;
    emit changed();
}

void DesignerModel::setTitle(const QString& title)
{
    if (t_.title == title)
        return;
    remember();
    t_.title = title;
    emit changed();
}

} // namespace report
