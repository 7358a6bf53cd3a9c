#pragma once

#include "PreparedPages.h"

namespace report {

class Report;

namespace detail {

// The pages of a report from its template and datasets: bands in order, a new page when a band
// does not fit.
PreparedPages layOut(Report& report);

} // namespace detail

} // namespace report
