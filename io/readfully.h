#ifndef QOR_IO_READFULLY_H_
#define QOR_IO_READFULLY_H_

namespace Qor::IO {

// Reads until size bytes arrived or a read delivers nothing (the end of the data, or nothing
// available now); returns how many arrived. For streams and for anything else that reads in
// pieces through read(char *, unsigned), such as sound decoders.
template <typename Source>
unsigned read_fully(Source &source, char *data, unsigned size)
{
    unsigned got = 0;
    while (got < size) {
        const unsigned n = source.read(data + got, size - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace Qor::IO

#endif
