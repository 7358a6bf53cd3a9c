#pragma once

#include "PreparedPages.h"
#include "ReportUi.h"

namespace report {

class Report;

namespace detail {

// Thrown out of layOut() when its progress says to stop.
struct Stopped {};

// The pages of a report from its template and datasets: bands in order, a new page when a band
// does not fit.
PreparedPages layOut(Report& report, const PrepareProgress& progress = {});

} // namespace detail

} // namespace report
