#pragma once

// The probe's real-number text: the value rounded to double, then at most 15
// significant digits, fixed notation for magnitudes from 0.00001 up to 15
// integer digits, otherwise mantissa, "E" and a bare exponent ("1E-6",
// "1E15"); no trailing zeros, no needless decimal point.

#include <QChar>
#include <QString>

#include "core/world.h"

namespace swarm {

/// With the given decimal separator.
QString FloatToStr(Real value, QChar decimalPoint);

/// With the decimal separator of the user's locale (the default QLocale).
QString FloatToStr(Real value);

}  // namespace swarm
