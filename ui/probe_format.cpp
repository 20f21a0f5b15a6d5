/*
 * Formats a real by handling NaN, infinities and zero first, then taking 15 significant digits
 * from scientific to_chars output, trimming trailing zeros and placing the point by the exponent.
 */
#include "ui/probe_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QLocale>

namespace swarm {

QString FloatToStr(Real value, QChar decimalPoint) {
    const double v = static_cast<double>(value);
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (v == 0) return QStringLiteral("0");

    // 15 significant digits, rounded once: d.dddddddddddddde±x.
    char buf[40];
    // Precision 14 plus the leading digit gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03".
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string text(buf, written.ptr);
    const size_t e = text.find('e');
    // Drops the point: digits "123450000000000", exponent 3; trimmed to "12345", count 5.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    const int exponent = std::atoi(text.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size());

    QString out = v < 0 ? QStringLiteral("-") : QString();
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += u'0';
            out += decimalPoint;
            // For 0.00012, exponent -4 gives "0", the point, three zeros, then "12".
            out += QString(-exponent - 1, u'0');
            out += QString::fromLatin1(digits.c_str());
        } else if (count <= exponent + 1) {
            // All digits are integer ones: 1200 gives "12" padded to "1200".
            out += QString::fromLatin1(digits.c_str()) + QString(exponent + 1 - count, u'0');
        } else {
            // 1234.5 splits after exponent+1 = 4 digits into "1234" and "5".
            out += QString::fromLatin1(digits.c_str(), exponent + 1);
            out += decimalPoint;
            out += QString::fromLatin1(digits.c_str() + exponent + 1);
        }
        return out;
    }
    // Outside the fixed range: 1e-6 gives "1E-6".
    out += QChar::fromLatin1(digits[0]);
    if (count > 1) {
        out += decimalPoint;
        out += QString::fromLatin1(digits.c_str() + 1);
    }
    out += u'E';
    out += QString::number(exponent);
    return out;
}

QString FloatToStr(Real value) {
    const QString point = QLocale().decimalPoint();
    // An empty separator falls back to '.'.
    return FloatToStr(value, point.isEmpty() ? QChar(u'.') : point.front());
}

}  // namespace swarm
