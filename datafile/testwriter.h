/*
 * Builds a binary data file in memory by appending bytes to one string. Each writing method
 * returns the writer, so calls chain in the order the bytes must have. Definitions are composed
 * from integer and string: a negative number for the kind, the fields, and a closing 0.
 */
#ifndef QOR_DATAFILE_TESTWRITER_H_
#define QOR_DATAFILE_TESTWRITER_H_

// Writes data files in the binary form for the tests and benchmarks.

#include "datafile/binfloat.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace Qor::DataFile {

class TestWriter {
public:
    // Starts with the text that switches to the binary form.
    explicit TestWriter(const std::string &start = "__bin;\n")
        : bytes(start)
    {}

    std::string bytes;

    // The shortest encoding of a value.
    TestWriter &integer(long value)
    {
        // Groups of 7 bits are added until the signed value fits: 63 takes one, 64 takes two. Ten
        // groups hold any 64-bit long, and stopping there keeps the shift in fits below the width
        // of long.
        unsigned groups = 1;
        while (groups < 10 && !fits(value, 7 * groups))
            ++groups;
        for (unsigned n = groups; n-- > 0;) {
            // The highest group comes first, and 0x80 marks that more follow: 64 is written as
            // 0x80 0x40.
            long group = (value >> (n * 7)) & 0x7f;
            bytes += static_cast<char>(group | (n ? 0x80 : 0));
        }
        return *this;
    }

    TestWriter &real(double value, unsigned precision = 32)
    {
        // Recomposes the double in the requested width, in bits; the loop writes it from the
        // highest byte, four bytes for 32.
        BinFloat::Parts parts =
            BinFloat::explode(std::bit_cast<std::uint64_t>(value), BinFloat::Bits(64));
        std::uint64_t bits = BinFloat::compose(parts, BinFloat::Bits(precision));
        for (unsigned n = precision / 8; n-- > 0;)
            bytes += static_cast<char>(bits >> (8 * n));
        return *this;
    }

    TestWriter &boolean(bool value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }

    TestWriter &string(const std::string &text)
    {
        integer(static_cast<long>(text.size()));
        bytes += text;
        return *this;
    }

    TestWriter &raw(std::initializer_list<int> values)
    {
        for (int value : values)
            bytes += static_cast<char>(value);
        return *this;
    }

    // Definitions, each a statement without sub-statements.
    TestWriter &define(long id, const std::string &keyword, const std::string &signature)
    {
        return integer(-1).integer(id).string(keyword).string(signature).integer(0);
    }
    TestWriter &entry(long id, const std::string &text)
    {
        return integer(-2).integer(id).string(text).integer(0);
    }
    TestWriter &precision(long bits) { return integer(-3).integer(bits).integer(0); }

private:
    static bool fits(long value, unsigned bits)
    {
        // Two's complement range: 7 bits hold -64 to 63.
        long limit = 1L << (bits - 1);
        return value >= -limit && value < limit;
    }
};

} // namespace Qor::DataFile

#endif
