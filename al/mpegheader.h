#ifndef QOR_AL_MPEGHEADER_H_
#define QOR_AL_MPEGHEADER_H_

#include <mad.h>

namespace Qor::AL {

// The header of the frame at libmad's next frame, read as libmad reads it where it is in step
// with the frames, for a seek's scan of every frame: without libmad's bit reader, and without
// the frame's duration and the stream's bit pointer, which only decoding the frame needs.
class MpegHeader {
public:
    // Whether the header is one of a standard bit rate whose frame and 8 bytes more are in the
    // buffer, and so read: the stream then points to the frame as libmad's reading leaves it.
    // Otherwise the stream is left as it was, for libmad to read.
    static bool read(mad_stream &stream, mad_header &header);
};

} // namespace Qor::AL

#endif
