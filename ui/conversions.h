#pragma once

// Text to number the way the panel's number edits need it: the whole text must
// be a decimal integer, or the conversion error reaches the error box.

#include <stdexcept>

#include <QString>

namespace swarm {

/// The conversion error; its message names the text that failed.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An optional sign and decimal digits, nothing else, within the range of int.
/// Anything else throws EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

/// A counter with the thousands separator of the user's locale and no
/// decimals: 12345 is "12,345" in English, "12.345" in German.
QString CountToStr(long long n);

}  // namespace swarm
