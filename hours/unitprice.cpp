/*
 * Computes a position's unit price from its base price, then rounds prices by working on the
 * 15-significant-digit decimal text of the value rather than on its binary form. withFactors
 * applies the surcharges, and roundedText does the rounding. rounded parses that text back, so the
 * number matches what is shown and written.
 */
#include "unitprice.h"

#include <cmath>

namespace UnitPrice {

// For example, a base of 10 on a day off in shift 4 gives 10 × 2 = 20, then × 1.5 = 30. Any shift
// other than 3 or 4 only keeps the day-off doubling.
double withFactors(double basePrice, bool dayOff, int shift)
{
    double price = basePrice;
    if (dayOff)
        price *= 2;
    if (shift == 3)
        price *= 1.2;
    else if (shift == 4)
        price *= 1.5;
    return price;
}

QString roundedText(double value, int decimals, QChar decimalPoint)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // "d.dddddddddddddde±x": exactly 15 significant digits.
    const QString sci = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    QString digits = sci.left(e);
    digits.remove(1, 1); // the point
    // After the point is removed, digits holds exactly 15 digits. The sign is handled at the end,
    // because the value's absolute value was formatted.
    const int exponent = sci.mid(e + 1).toInt();

    // The value is 0.<digits> x 10^(exponent + 1); keep the digits up to the
    // last decimal place wanted.
    const int keep = exponent + 1 + decimals;
    QString kept; // an integer: the result times 10^decimals
    if (keep >= digits.size()) {
        kept = digits + QString(keep - digits.size(), QLatin1Char('0'));
    } else if (keep < 0) {
        kept = QStringLiteral("0");
    } else {
        kept = digits.left(keep);
        const QChar first = digits[keep];
        bool restNonZero = false;
        for (qsizetype i = keep + 1; i < digits.size(); ++i)
            restNonZero = restNonZero || digits[i] != QLatin1Char('0');
        // When keep is 0, kept is empty and counts as an even 0, so an exact half rounds down to
        // zero.
        const bool lastOdd = !kept.isEmpty() && (kept.back().digitValue() % 2) == 1;
        const bool up = first > QLatin1Char('5') || (first == QLatin1Char('5') && (restNonZero || lastOdd));
        if (kept.isEmpty())
            kept = QStringLiteral("0");
        // The carry turns trailing 9s into 0s. A carry past the first digit prepends a 1, so
        // 9.99995 becomes "10".
        if (up) {
            qsizetype i = kept.size() - 1;
            while (i >= 0 && kept[i] == QLatin1Char('9'))
                kept[i--] = QLatin1Char('0');
            if (i < 0)
                kept.prepend(QLatin1Char('1'));
            else
                kept[i] = QChar(kept[i].unicode() + 1);
        }
    }

    // Place the point, then drop trailing zeros and leading zeros.
    if (kept.size() <= decimals)
        kept.prepend(QString(decimals - kept.size() + 1, QLatin1Char('0')));
    QString intPart = kept.left(kept.size() - decimals);
    QString fracPart = kept.right(decimals);
    while (!fracPart.isEmpty() && fracPart.back() == QLatin1Char('0'))
        fracPart.chop(1);
    while (intPart.size() > 1 && intPart.front() == QLatin1Char('0'))
        intPart.remove(0, 1);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += decimalPoint + fracPart;
    // A negative value that rounds to "0" gets no minus sign.
    if (value < 0 && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

double rounded(double value, int decimals)
{
    return roundedText(value, decimals, QLatin1Char('.')).toDouble();
}

} // namespace UnitPrice
