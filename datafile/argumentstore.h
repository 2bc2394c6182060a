#ifndef QOR_DATAFILE_ARGUMENTSTORE_H_
#define QOR_DATAFILE_ARGUMENTSTORE_H_

#include "core/noncopyable.h"
#include "datafile/statementinfo.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace Qor::DataFile {

// The arguments of one binary statement in one flat buffer laid out by its StatementInfo, so
// that direct loading builds no Statement. Argument n lives at info.offsets[n] as the type of
// letter n: bool 'b', long 'i', double 'f', std::string 's', and the symbol's name for 'e'.
class ArgumentStore : private NonCopyable {
public:
    const StatementInfo &info;

    // Every slot starts as false, 0, 0.0 or an empty string.
    explicit ArgumentStore(const StatementInfo &i);
    ~ArgumentStore();

    bool &boolean(unsigned n) { return at<bool>(n); }
    long &integer(unsigned n) { return at<long>(n); }
    double &real(unsigned n) { return at<double>(n); }
    // The string of an 's' or the name of an 'e'.
    std::string &text(unsigned n) { return at<std::string>(n); }

    bool boolean(unsigned n) const { return at<bool>(n); }
    long integer(unsigned n) const { return at<long>(n); }
    double real(unsigned n) const { return at<double>(n); }
    const std::string &text(unsigned n) const { return at<std::string>(n); }

private:
    template <typename T>
    T &at(unsigned n) const
    {
        return *std::launder(reinterpret_cast<T *>(buffer_ + info.offsets[n]));
    }

    // Most statements fit in place, so that a statement costs no allocation.
    static constexpr std::size_t inline_size = 128;
    alignas(std::max_align_t) std::byte inline_[inline_size];
    std::unique_ptr<std::byte[]> heap_;
    std::byte *buffer_;
};

} // namespace Qor::DataFile

#endif
