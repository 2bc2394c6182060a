#ifndef QOR_STRINGCODEC_ISO2022JP_H_
#define QOR_STRINGCODEC_ISO2022JP_H_

#include "stringcodec/ascii.h"
#include "stringcodec/jisx0201.h"
#include "stringcodec/jisx0208.h"
#include "stringcodec/standardcodec.h"

#include <cstdint>
#include <string_view>

namespace Qor::StringCodec {

// ISO-2022-JP: ASCII, JIS X 0201 Roman and JIS X 0208, switched by escape sequences. The
// encoder refuses U+001B (ESC) as a character it cannot carry, as it refuses one that none of
// the three sets holds: written raw, it would read back as the start of a mode switch. The
// decoder still reads an ESC that starts no known sequence as U+001B.
class Iso2022Jp : public StandardCodec<Iso2022Jp> {
public:
    // With their escape sequences ESC ( B, ESC ( J and ESC $ B.
    enum Mode : std::int32_t { ASCII = 0, JISX0201_ROMAN = 1, JISX0208 = 2 };

    class Encoder : public Codec::Encoder {
    public:
        using Codec::Encoder::Encoder;
        void encode_char(unichar c, std::string &out) override;
        // Returns to ASCII.
        void sync(std::string &out) override;
        // Takes ASCII as the current mode without writing anything.
        void reset() override;
        // Appends "?" in ASCII.
        void transliterate(unichar c, std::string &out) override;

        // Appends the escape sequence of `mode` and takes it as the current mode; throws
        // std::invalid_argument for a value that is no mode.
        void switch_mode(Mode mode, std::string &out);
        Mode mode() const { return mode_; }

    protected:
        std::int32_t state() const override { return mode_; }
        void restore_state(std::int32_t state) noexcept override { mode_ = Mode(state); }

    private:
        void enter(Mode mode, std::string &out);
        // Appends the escape sequence of `mode`, then `bytes`, and takes the mode.
        void switch_and_put(Mode mode, std::string_view bytes, std::string &out);
        // Appends a byte in `mode`, after its escape sequence unless it is the current one.
        void put_in(Mode mode, char byte, std::string &out);

        Mode mode_ = ASCII;
    };

    class Decoder : public Codec::Decoder {
    public:
        explicit Decoder(ErrorMode mode = DEFAULT);
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;
        // Returns to ASCII.
        void reset() override;

        // Decodes what follows as `mode`; a value that is no mode leaves no decoder, and
        // decoding then throws std::logic_error.
        void switch_mode(Mode mode);
        Mode mode() const { return mode_; }

    protected:
        std::int32_t state() const override { return mode_; }
        void restore_state(std::int32_t state) noexcept override { mode_ = Mode(state); }

    private:
        // The decoder of the current mode, or null.
        Codec::Decoder *sub_decoder();

        Mode mode_ = ASCII;
        // One of each, so that switching modes cannot fail.
        Ascii::Decoder ascii_;
        JisX0201::Decoder roman_;
        JisX0208::Decoder kanji_;
    };

    using StandardCodec::StandardCodec;
    const char *get_name() const override { return "ISO-2022-JP"; }
    // Also true for text that ends with an escape sequence, as the encoder's sync leaves it.
    bool detect(const std::string &data) const override;
};

} // namespace Qor::StringCodec

#endif
