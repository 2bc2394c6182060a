#ifndef QOR_STRINGCODEC_CODEC_H_
#define QOR_STRINGCODEC_CODEC_H_

#include "stringcodec/unichartraits.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qor::StringCodec {

// One Unicode code point; -1 stands for no character.
using unichar = std::int32_t;
using ustring = std::basic_string<unichar, UnicharTraits>;

// What encoders and decoders do with text they cannot convert.
enum ErrorMode : std::int32_t {
    DEFAULT = 0, // the codec's own mode; encoders and decoders turn it into THROW_ON_ERROR
    THROW_ON_ERROR = 1,
    IGNORE_ERRORS = 2,
    TRANSLITERATE = 3,
};

// A text encoding: makes encoders (code points to bytes) and decoders (bytes to code points).
class Codec {
public:
    class Encoder {
    public:
        explicit Encoder(ErrorMode mode = DEFAULT);
        virtual ~Encoder();

        // Appends the bytes of one code point: all of them, or none and the state unchanged
        // when it throws.
        virtual void encode_char(unichar c, std::string &out) = 0;
        // One that throws keeps the whole characters before the failing one, and the state
        // that they leave.
        virtual void encode(const ustring &in, std::string &out);
        // Appends whatever the encoding needs to end cleanly.
        virtual void sync(std::string &out);
        // Forgets any shift state.
        virtual void reset();
        // Appends a stand-in for a code point that cannot be encoded.
        virtual void transliterate(unichar c, std::string &out);

        // encode into a new string, then sync. A call that throws drops the string, and with
        // it the state that its bytes had brought the encoder into.
        std::string encode_string(const ustring &in);

        ErrorMode error_mode() const { return mode_; }

    protected:
        // Handles a code point the encoding cannot represent as the error mode says.
        void fail(unichar c, const char *encoding, std::string &out);
        // Appends two bytes, or neither when it throws.
        static void append_both(char first, char second, std::string &out)
        {
            out += first;
            try {
                out += second;
            } catch (...) {
                out.pop_back();
                throw;
            }
        }

        // The state kept between calls (a shift mode, a mark still to write) as one number,
        // for encode_string to put back; 0 for encoders that keep none.
        virtual std::int32_t state() const;
        virtual void restore_state(std::int32_t state) noexcept;

    private:
        ErrorMode mode_;
    };

    class Decoder {
    public:
        explicit Decoder(ErrorMode mode = DEFAULT);
        virtual ~Decoder();

        // Returns the next code point and moves `pos` past its bytes; -1 at the end of the
        // input or after an ignored error.
        virtual unichar decode_char(const std::string &in, std::string::const_iterator &pos) = 0;
        // One that throws keeps the code points before the bytes it failed on, and the state
        // that they leave.
        virtual void decode(const std::string &in, ustring &out);
        virtual void reset();

        // decode into a new string. A call that throws drops the string, and with it the state
        // that its code points had brought the decoder into.
        ustring decode_string(const std::string &in);

        ErrorMode error_mode() const { return mode_; }

    protected:
        // Handles the undecodable bytes [first, last) as the error mode says: throws
        // invalid_sequence, or returns -1 (ignore) or U+FFFD (transliterate).
        unichar fail(std::string::const_iterator first, std::string::const_iterator last,
                     const char *reason) const;

        // The state kept between calls (a shift mode, a byte order) as one number, for
        // decode_string to put back; 0 for decoders that keep none.
        virtual std::int32_t state() const;
        virtual void restore_state(std::int32_t state) noexcept;

    private:
        ErrorMode mode_;
    };

    Codec() = default;
    Codec(const Codec &) = delete;
    Codec &operator=(const Codec &) = delete;
    virtual ~Codec();

    // The display name, also used in the encoders' error messages.
    virtual const char *get_name() const = 0;
    virtual std::unique_ptr<Encoder> create_encoder(ErrorMode mode = DEFAULT) const = 0;
    virtual std::unique_ptr<Decoder> create_decoder(ErrorMode mode = DEFAULT) const = 0;
    // Whether the whole of `data` decodes without an error.
    virtual bool detect(const std::string &data) const;
};

} // namespace Qor::StringCodec

#endif
