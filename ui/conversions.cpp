/*
 * Reads a whole text as a decimal int, digit by digit, throwing EConvertError on anything else. It
 * also formats counters with the locale's thousands separator.
 */
#include "ui/conversions.h"

#include <limits>

#include <QLocale>

#include "core/drawer.h"

namespace swarm {

int StrToInt(const QString& text) {
    const auto fail = [&] {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // An empty text or a lone sign throws here.
    if (i == text.size()) throw fail();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') throw fail();
        value = value * 10 + (c.unicode() - u'0');
        // The bound is INT_MAX + 1 so that 2147483648, the size of INT_MIN, passes before the sign
        // is applied. Checking each digit keeps long inputs from overflowing long long.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) throw fail();
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) throw fail();
    return static_cast<int>(value);
}

QString CountToStr(long long n) {
    const QString separator = QLocale().groupSeparator();
    // A comma stands in when the locale gives no group separator.
    return QString::fromStdString(FormatCount(n, separator.isEmpty() ? std::string(",") : separator.toStdString()));
}

}  // namespace swarm
