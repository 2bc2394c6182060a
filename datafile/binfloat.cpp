/*
 * Converts floats between widths by way of Parts: explode unpacks a pattern under one layout, with
 * the leading one of a normal number at bit 63, and compose rounds and packs it under another.
 */
#include "datafile/binfloat.h"

#include <cmath>

namespace Qor::DataFile {

namespace {

std::uint64_t ones(int count)
{
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

} // namespace

// The cast truncates: 32 gives about 15.00005 - 7, so 8 exponent and 23 mantissa bits. A slightly
// smaller factor would give 7.
BinFloat::Bits::Bits(unsigned n)
    : exponent_bits(static_cast<int>(std::log(static_cast<double>(n)) * 4.3281 - 7))
    , mantissa_bits(static_cast<int>(n) - exponent_bits - 1)
{}

BinFloat::Parts BinFloat::explode(std::uint64_t bits, const Bits &layout)
{
    const int e = layout.exponent_bits;
    const int m = layout.mantissa_bits;
    const std::uint64_t all_ones = ones(e);
    const std::uint64_t field = (bits >> m) & all_ones;

    Parts parts;
    parts.sign = e + m < 64 && (bits >> (e + m)) != 0;
    parts.infinity = field == all_ones;
    if (field != 0 && field != all_ones)
        parts.mantissa = ((bits & ones(m)) | (std::uint64_t(1) << m)) << (63 - m);
    parts.exponent = static_cast<int>(field) - static_cast<int>(all_ones >> 1);
    return parts;
}

std::uint64_t BinFloat::compose(const Parts &parts, const Bits &layout)
{
    const int e = layout.exponent_bits;
    const int m = layout.mantissa_bits;
    const long all_ones = static_cast<long>(ones(e));
    const std::uint64_t sign = std::uint64_t(parts.sign) << (e + m);

    // Keeps one bit below the mantissa, so adding 1 before the last shift rounds halves up.
    const std::uint64_t rounded = ((parts.mantissa >> (62 - m)) + 1) >> 1;
    long biased = (all_ones >> 1) + parts.exponent;
    if ((rounded >> m) >= 2)
        ++biased;

    // The flag is needed when widening: a 32-bit infinity has exponent 128, an ordinary one for a
    // double.
    if (biased >= all_ones || parts.infinity)
        return sign | (std::uint64_t(all_ones) << m);
    if (parts.mantissa == 0 || biased <= 0)
        return 0;
    return sign | (std::uint64_t(biased) << m) | (rounded & ones(m));
}

} // namespace Qor::DataFile
