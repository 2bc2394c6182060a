#ifndef QOR_STRINGS_FMT_H_
#define QOR_STRINGS_FMT_H_

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Qor {

// How one value is turned into text and read back: a printf-like conversion spec
// ("%02X", "%-8.3f", "%#x") or fields set one by one.
class Fmt {
public:
    enum FloatMode { FIXED, GENERAL, SCIENTIFIC };
    enum Align { LEFT, RIGHT };
    enum Type { NUMERIC, CHARACTER, STRING };

    // The largest width and precision: a text may not make a conversion allocate or loop
    // without end. More is a format_error.
    static constexpr std::uint32_t max_width = 1000000;
    static constexpr std::uint32_t max_precision = 1000000;

    Fmt() = default;
    Fmt(const char *spec) { parse(spec); }
    Fmt(const std::string &spec) { parse(spec.c_str()); }

    // Reads a conversion spec, with or without its leading '%'. Throws format_error with the
    // whole spec as message when the conversion letter is missing, unknown or not last, or
    // when the width or precision is above its maximum.
    void parse(const char *spec);

    // Replaces the stream's flags, fill, width and precision by this format's.
    void apply(std::ostream &stream) const;

    unsigned get_width() const { return width_; }
    unsigned get_precision() const { return precision_; }
    bool get_showpos() const { return showpos_; }
    char get_fill() const { return fill_; }
    unsigned get_base() const { return base_; }
    bool get_showbase() const { return showbase_; }
    FloatMode get_fmode() const { return fmode_; }
    bool get_showpoint() const { return showpoint_; }
    Align get_align() const { return align_; }
    bool get_uppercase() const { return uppercase_; }
    Type get_type() const { return type_; }

    // Above the maximum, these throw format_error "Fmt::width" and "Fmt::precision".
    Fmt &width(unsigned w);
    Fmt &precision(unsigned p);
    Fmt &showpos(bool on = true)
    {
        showpos_ = on;
        return *this;
    }
    Fmt &fill(char c)
    {
        fill_ = c;
        return *this;
    }
    // 10, 16, 8, 2, or 0 for automatic; throws std::invalid_argument "Fmt::base" otherwise.
    Fmt &base(unsigned b);
    Fmt &showbase(bool on = true)
    {
        showbase_ = on;
        return *this;
    }
    Fmt &fmode(FloatMode m)
    {
        fmode_ = m;
        return *this;
    }
    Fmt &showpoint(bool on = true)
    {
        showpoint_ = on;
        return *this;
    }
    Fmt &align(Align a)
    {
        align_ = a;
        return *this;
    }
    Fmt &uppercase(bool on = true)
    {
        uppercase_ = on;
        return *this;
    }
    Fmt &type(Type t)
    {
        type_ = t;
        return *this;
    }

private:
    std::uint32_t width_ = 0;
    std::uint32_t precision_ = 6;
    bool showpos_ = false;
    char fill_ = ' ';
    std::uint32_t base_ = 10;
    bool showbase_ = false;
    FloatMode fmode_ = GENERAL;
    bool showpoint_ = false;
    Align align_ = RIGHT;
    bool uppercase_ = false;
    Type type_ = STRING;
};

} // namespace Qor

#endif
