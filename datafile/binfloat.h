#ifndef QOR_DATAFILE_BINFLOAT_H_
#define QOR_DATAFILE_BINFLOAT_H_

#include <cstdint>

namespace Qor::DataFile {

// IEEE-754-style floating point of any width: a sign bit, a biased exponent and a fraction with
// an implicit leading one. Values pass between widths as Parts: explode under one layout,
// compose under another.
class BinFloat {
public:
    struct Bits {
        int exponent_bits;
        int mantissa_bits;

        // The widths for n bits: 32 is IEEE single, 64 double, 16 half precision.
        explicit Bits(unsigned n);
    };

    struct Parts {
        bool sign = false;
        bool infinity = false;
        // Without bias.
        int exponent = 0;
        // The significand with its leading one at bit 63, or 0 for zero and infinity.
        std::uint64_t mantissa = 0;
    };

    static Parts explode(std::uint64_t bits, const Bits &layout);
    // Rounds half up. Too large a value becomes an infinity (so does a NaN); zero, denormals
    // and values too small become positive zero.
    static std::uint64_t compose(const Parts &parts, const Bits &layout);
};

} // namespace Qor::DataFile

#endif
