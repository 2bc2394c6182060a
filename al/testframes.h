/*
 * Has libmad decode headers alone from a stream in memory, noting how far each frame lies from the
 * start.
 */
#ifndef QOR_AL_TESTFRAMES_H_
#define QOR_AL_TESTFRAMES_H_

#include <cstddef>
#include <string>
#include <vector>

#include <mad.h>

namespace Qor::AL::Test {

// The offsets of the frame headers that libmad finds in an MPEG audio stream.
inline std::vector<std::size_t> frame_offsets(const std::string &data)
{
    std::vector<std::size_t> offsets;
    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_stream_buffer(&stream, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    // Running out of data is not recoverable and ends the loop. A recoverable error is cleared,
    // since a later success would not reset it.
    while (mad_header_decode(&header, &stream) == 0 || MAD_RECOVERABLE(stream.error))
        if (stream.error == MAD_ERROR_NONE)
            offsets.push_back(static_cast<std::size_t>(stream.this_frame - stream.buffer));
        else
            stream.error = MAD_ERROR_NONE;
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    return offsets;
}

} // namespace Qor::AL::Test

#endif
