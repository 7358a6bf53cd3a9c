#pragma once

#include "ReportDesigner.h"

#include <QGraphicsScene>
#include <QList>

namespace report {

class DesignScene : public QGraphicsScene {
public:
    DesignScene(ReportDesigner& designer) : QGraphicsScene(&designer), designer_(designer) {}
    ReportDesigner& designer_;
    QList<double> bandTops_; // scene y of each band
    double left_ = 0;        // scene x of the left margin
    QList<double> bandHeights_;

    // The band under a scene y (the nearest one when outside).
    int bandAt(double y) const
    {
        int found = 0;
        for (int i = 0; i < bandTops_.size(); ++i)
            if (y >= bandTops_[i])
                found = i;
        return found;
    }
};

} // namespace report
