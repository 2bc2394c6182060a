/*
 * Decodes the binary form byte by byte, either into Statement trees or straight into a loader's
 * actions. Both ways read an id, look up its signature in definitions_, decode the arguments
 * letter by letter and then read the count of sub-statements. next_info_ carries a statement whose
 * id peek has already consumed to the next reader, and levels_ holds what is left of the blocks
 * opened by parse_and_load. Definition statements are decoded like the others and take effect in
 * process_control_statement, which has to run before a statement that relies on them is read.
 */
#include "datafile/binaryparser.h"

#include "core/key_error.h"
#include "core/type_mismatch.h"
#include "datafile/argumentstore.h"
#include "datafile/bad_definition.h"
#include "datafile/binary_error.h"
#include "datafile/loaderaction.h"
#include "datafile/nesting_error.h"
#include "datafile/symbol.h"
#include "datafile/syntax_error.h"

#include <bit>
#include <climits>
#include <typeinfo>

#include <algorithm>

namespace Qor::DataFile {

namespace {

// Ten groups of 7 bits hold any 64-bit value.
constexpr unsigned max_int_bytes = 10;
// Strings are read in pieces, so a length that the data does not back costs nothing.
constexpr std::size_t string_piece = 65536;

// Argument n of a definition statement; statements defined by the file may lack it.
template <typename T>
const T &argument(const Statement &st, std::size_t n)
{
    // A file may bind the keyword __kwd to an empty signature, so args can be too short; the
    // actual type void reports that.
    if (n >= st.args.size())
        throw type_mismatch(typeid(T), typeid(void));
    return st.args[n].value.value<T>();
}

// An empty signature passes. Other letters must be stopped here, because both read_arguments skip
// an unknown letter without consuming input.
bool valid_signature(const std::string &signature)
{
    return std::all_of(signature.begin(), signature.end(), [](char c) {
        return c == 'b' || c == 'e' || c == 'f' || c == 'i' || c == 's';
    });
}

} // namespace

BinaryParser::BinaryParser(Input &in, const std::string &source)
    : ParserMode(in, source)
{
    // process_control_statement accepts positive ids only, so a file cannot replace these three.
    definitions_[-1] = StatementInfo("__kwd", "iss");
    definitions_[-2] = StatementInfo("__str", "is");
    definitions_[-3] = StatementInfo("__flt", "i");
}

int BinaryParser::next_byte()
{
    int c = in.get();
    if (c < 0)
        throw syntax_error("");
    return c;
}

bool BinaryParser::read_int(long &value)
{
    std::uint64_t bits = 0;
    unsigned count = 0;
    int c;
    do {
        c = in.get();
        if (c < 0) {
            if (count == 0)
                return false;
            throw syntax_error("");
        }
        // The last group may only repeat the sign of the 64-bit value.
        if (count + 1 == max_int_bytes && (bits >> 56) != 0 && (bits >> 56) != 0x7f)
            throw binary_error("integer longer than 64 bits");
        // Reached on an eleventh byte, even when the groups so far are all zero.
        if (count == max_int_bytes)
            throw binary_error("integer longer than 64 bits");
        bits = (bits << 7) | (c & 0x7f);
        ++count;
    } while (c & 0x80);

    // The top bit of the first group is the sign. The byte 0x7f has width 7 and bit 6 set, so it
    // extends to -1; 0x80 0x40 has width 14 and bit 13 clear, so it stays 64. Ten groups fill bit
    // 63 themselves.
    unsigned width = 7 * count;
    if (width < 64 && ((bits >> (width - 1)) & 1))
        bits |= ~std::uint64_t(0) << width;
    value = static_cast<long>(bits);
    return true;
}

long BinaryParser::parse_int()
{
    long value;
    if (!read_int(value))
        throw syntax_error("");
    return value;
}

int BinaryParser::parse_int32()
{
    long value = parse_int();
    if (value < INT_MIN || value > INT_MAX)
        throw binary_error("integer out of range");
    return static_cast<int>(value);
}

int BinaryParser::parse_count()
{
    int count = parse_int32();
    if (count < 0)
        throw binary_error("negative count");
    return count;
}

bool BinaryParser::read_id(int &id, bool inside_block)
{
    long value;
    if (!read_int(value)) {
        if (inside_block)
            throw syntax_error("");
        return false;
    }
    if (value < INT_MIN || value > INT_MAX)
        throw binary_error("integer out of range");
    id = static_cast<int>(value);
    return true;
}

double BinaryParser::parse_float()
{
    std::uint64_t bits = 0;
    for (unsigned n = 0; n < float_precision_ / 8; ++n)
        bits = (bits << 8) | static_cast<std::uint64_t>(next_byte());
    // Normal IEEE single and double values convert exactly; the rest take the general way.
    if (float_precision_ == 32) {
        const std::uint32_t exponent = bits >> 23 & 0xff;
        if (exponent != 0 && exponent != 0xff)
            return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    } else if (float_precision_ == 64) {
        const std::uint64_t exponent = bits >> 52 & 0x7ff;
        if (exponent != 0 && exponent != 0x7ff)
            return std::bit_cast<double>(bits);
    }
    // Other widths come here, as do zeros, denormals, infinities and NaNs; denormals turn into 0
    // and NaNs into infinity.
    static const BinFloat::Bits double_layout(64);
    BinFloat::Parts parts = BinFloat::explode(bits, float_layout_);
    return std::bit_cast<double>(BinFloat::compose(parts, double_layout));
}

bool BinaryParser::parse_bool()
{
    return next_byte() != 0;
}

std::string BinaryParser::parse_string()
{
    int length = parse_int32();
    // Length -n means table entry n. Widening to long first keeps the negation of INT_MIN from
    // overflowing.
    if (length < 0)
        return table_entry(static_cast<unsigned>(-static_cast<long>(length)));
    std::string text;
    while (text.size() < static_cast<std::size_t>(length)) {
        std::size_t have = text.size();
        std::size_t piece = std::min(static_cast<std::size_t>(length) - have, string_piece);
        text.resize(have + piece);
        if (in.read(text.data() + have, piece) < piece)
            throw syntax_error("");
    }
    return text;
}

std::string BinaryParser::parse_symbol()
{
    // The table number is sent as it is, where parse_string expects it negated: entry 2 is 2 here
    // and -2 there.
    return table_entry(static_cast<unsigned>(parse_int32()));
}

// The reference is to a map node, which later insertions do not move, so next_info_ may keep its
// address. Redefining the id changes that same object.
const StatementInfo &BinaryParser::definition(int id) const
{
    auto it = definitions_.find(id);
    if (it == definitions_.end())
        throw key_error(id);
    return it->second;
}

const std::string &BinaryParser::table_entry(unsigned number) const
{
    auto it = strings_.find(number);
    if (it == strings_.end())
        throw key_error(number);
    return it->second;
}

void BinaryParser::read_arguments(Statement &st, const StatementInfo &info)
{
    st.args.reserve(info.signature.size());
    for (char letter : info.signature) {
        switch (letter) {
        case 'b':
            st.args.push_back({'b', Variant(parse_bool())});
            break;
        case 'e':
            st.args.push_back({'e', Variant(Symbol(parse_symbol()))});
            break;
        case 'f':
            st.args.push_back({'f', Variant(parse_float())});
            break;
        case 'i':
            st.args.push_back({'i', Variant(parse_int())});
            break;
        case 's':
            st.args.push_back({'s', Variant(parse_string())});
            break;
        default:
            break;
        }
    }
}

void BinaryParser::read_arguments(ArgumentStore &args)
{
    const std::string &signature = args.info.signature;
    for (unsigned n = 0; n < signature.size(); ++n) {
        switch (signature[n]) {
        case 'b':
            args.boolean(n) = parse_bool();
            break;
        case 'e':
            args.text(n) = parse_symbol();
            break;
        case 'f':
            args.real(n) = parse_float();
            break;
        case 'i':
            args.integer(n) = parse_int();
            break;
        case 's':
            args.text(n) = parse_string();
            break;
        default:
            break;
        }
    }
}

Statement BinaryParser::parse_statement(unsigned depth)
{
    // A peeked id is gone from the input, so its definition comes from next_info_. It is cleared
    // at once, or the first sub-statement would take it as its own.
    const StatementInfo *info = next_info_;
    next_info_ = nullptr;
    if (!info) {
        int id;
        if (!read_id(id, depth > 0 || inside_open_level()))
            return Statement();
        info = &definition(id);
    }

    Statement st;
    st.keyword = info->keyword;
    st.valid = true;
    st.source = source;
    read_arguments(st, *info);

    int count = parse_count();
    // Open levels and recursion share one limit, as parse may run inside a level. A statement
    // without sub-statements may still stand at the limit.
    if (count > 0 && levels_.size() + depth >= max_nesting)
        throw syntax_error::too_deep(max_nesting);
    for (int n = 0; n < count; ++n)
        st.sub.push_back(parse_statement(depth + 1));
    return st;
}

Statement BinaryParser::parse()
{
    Statement st = parse_statement(0);
    // The statement was one of the innermost open level's.
    if (st.valid && inside_open_level())
        --levels_.back();
    return st;
}

void BinaryParser::process_control_statement(const Statement &st)
{
    if (st.keyword == "__kwd") {
        long id = argument<long>(st, 0);
        const std::string &keyword = argument<std::string>(st, 1);
        const std::string &signature = argument<std::string>(st, 2);
        if (id <= 0 || id > INT_MAX || !valid_signature(signature))
            throw bad_definition("__kwd");
        definitions_[static_cast<int>(id)] = StatementInfo(keyword, signature);
    } else if (st.keyword == "__str") {
        long id = argument<long>(st, 0);
        const std::string &text = argument<std::string>(st, 1);
        if (id <= 0 || id > UINT32_MAX)
            throw bad_definition("__str");
        strings_[static_cast<std::uint32_t>(id)] = text;
    } else if (st.keyword == "__flt") {
        long bits = argument<long>(st, 0);
        if (bits < 8 || bits > 64 || bits % 8 != 0)
            throw bad_definition("__flt");
        // parse_float takes its byte count from the precision and its field sizes from the layout,
        // so the two must change together.
        float_precision_ = static_cast<std::uint32_t>(bits);
        float_layout_ = BinFloat::Bits(float_precision_);
    }
}

// Gives the definition of the next statement at a level, leaving its arguments unread, or null
// once the block or the input has ended. A level equal to levels_.size() is the innermost; a lower
// one first closes the blocks inside it.
const StatementInfo *BinaryParser::peek(unsigned level)
{
    if (level > levels_.size())
        throw nesting_error("bad level");
    if (level < levels_.size()) {
        // Close the inner levels, skipping what their actions left unread.
        while (true) {
            // parse lowers levels_.back() each time, and starts from a pending next_info_, so a
            // statement that was peeked but not loaded is skipped whole.
            while (levels_.back() > 0)
                parse();
            next_info_ = nullptr;
            levels_.pop_back();
            // With levels_ {2, 0, 3} and level 1, three statements are skipped, two entries are
            // popped, and the 2 left means another id can be read.
            if (level == levels_.size()) {
                if (levels_.empty() || levels_.back() != 0)
                    break;
                return nullptr;
            }
        }
    } else {
        if (!levels_.empty() && levels_.back() == 0) {
            next_info_ = nullptr;
            return nullptr;
        }
        if (next_info_)
            return next_info_;
    }

    int id;
    if (!read_id(id, inside_open_level()))
        return nullptr;
    next_info_ = &definition(id);
    return next_info_;
}

bool BinaryParser::parse_and_load(unsigned level, Loader &loader, const LoaderAction &action)
{
    if (!next_info_ && !peek(level))
        return false;
    ArgumentStore args(*next_info_);
    read_arguments(args);

    // Must come before the push below, while back() is still the parent's count.
    if (inside_open_level())
        --levels_.back();
    // A count of 0 is pushed too, so a peek at level + 1 finds an ended block and not a bad level.
    int count = parse_count();
    if (count > 0 && levels_.size() >= max_nesting)
        throw syntax_error::too_deep(max_nesting);
    // The statement's block is now open: an action that loads it reads at level + 1.
    levels_.push_back(count);
    // Cleared before the action runs, because the action may peek into the block. The level stays
    // open on return, and the next peek at this level skips the rest and closes it.
    next_info_ = nullptr;
    action.execute(loader, args);
    return true;
}

} // namespace Qor::DataFile
