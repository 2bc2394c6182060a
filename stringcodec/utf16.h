#ifndef QOR_STRINGCODEC_UTF16_H_
#define QOR_STRINGCODEC_UTF16_H_

#include "stringcodec/standardcodec.h"

#include <cstdint>

namespace Qor::StringCodec {

// UTF-16 in either byte order, with surrogate pairs above U+FFFF. The encoder starts its output
// with a byte order mark; a decoder without a chosen byte order takes it from a mark, or
// reads big-endian.
class Utf16 : public StandardCodec<Utf16> {
public:
    enum Endian : std::int32_t { AUTO = 0, BIG = 1, LITTLE = 2 };

    class Encoder : public Codec::Encoder {
    public:
        // AUTO writes big-endian.
        explicit Encoder(ErrorMode mode = DEFAULT, Endian endian = AUTO);
        void encode_char(unichar c, std::string &out) override;
        // Appends U+FFFD.
        void transliterate(unichar c, std::string &out) override;

    protected:
        std::int32_t state() const override { return mark_pending_; }
        void restore_state(std::int32_t state) noexcept override { mark_pending_ = state != 0; }

    private:
        void put_unit(unsigned unit, std::string &out);
        // The mark where it is still to be written, then the units of value.
        void put_units(unsigned value, std::string &out);

        Endian endian_;
        bool mark_pending_ = true;
    };

    class Decoder : public Codec::Decoder {
    public:
        explicit Decoder(ErrorMode mode = DEFAULT, Endian endian = AUTO);
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;

    protected:
        std::int32_t state() const override { return endian_; }
        void restore_state(std::int32_t state) noexcept override { endian_ = Endian(state); }

    private:
        // The next 16-bit unit, or what the error mode makes of a lone last byte.
        int read_unit(const std::string &in, std::string::const_iterator &pos,
                      std::string::const_iterator start) const;

        Endian endian_;
    };

    explicit Utf16(ErrorMode mode = DEFAULT, Endian endian = AUTO)
        : StandardCodec(mode)
        , endian_(endian)
    {}

    const char *get_name() const override;
    std::unique_ptr<Codec::Encoder> create_encoder(ErrorMode mode = DEFAULT) const override;
    std::unique_ptr<Codec::Decoder> create_decoder(ErrorMode mode = DEFAULT) const override;

    Endian endian() const { return endian_; }

private:
    Endian endian_;
};

} // namespace Qor::StringCodec

#endif
