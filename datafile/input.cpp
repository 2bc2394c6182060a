/*
 * Feeds a parser from one stream or from a chain of decompressors over it, keeping one byte of
 * look-ahead.
 */
#include "datafile/input.h"

#include "io/zlibcompressed.h"

#include <algorithm>

namespace Qor::DataFile {

Input::Input(IO::Base &stream)
    : stream_(&stream)
{}

Input::~Input()
{
    // Each decompressor reads the one before it: release from the outermost in.
    while (!decompressors_.empty())
        decompressors_.pop_back();
}

std::size_t Input::read(char *data, std::size_t size)
{
    std::size_t done = 0;
    if (size > 0 && pending_ >= 0) {
        data[done++] = static_cast<char>(pending_);
        pending_ = -1;
    }
    while (done < size) {
        // The stream takes an unsigned count, so a large size_t is read in pieces of at most 1
        // MiB.
        unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size - done, 1 << 20));
        unsigned got = stream_->read(data + done, chunk);
        if (got == 0)
            break;
        done += got;
    }
    // peek does not count, so a pending line break is counted here, once.
    line_ += static_cast<std::uint32_t>(std::count(data, data + done, '\n'));
    return done;
}

void Input::set_decompress()
{
    decompressors_.push_back(std::make_unique<IO::ZlibCompressed>(*stream_, IO::M_READ, 9));
    stream_ = decompressors_.back().get();
}

} // namespace Qor::DataFile
