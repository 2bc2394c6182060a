/*
 * Builds each header in a buffer of filler and reads it twice from a fresh stream, once through
 * libmad and once through MpegHeader. A first reading by libmad of the whole buffer gives the
 * frame's length, from which the tight buffer sizes follow. Where both should succeed, the
 * header's fields and the stream's position must agree; where MpegHeader should refuse, the stream
 * must not have moved.
 */
#include "al/mpegheader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mad.h>

// Against libmad itself, on every header of a frame sync and some of each header's last byte,
// in buffers that hold its frame and 8 bytes more, and one byte fewer.

namespace Qor::AL {
namespace {

struct Read {
    bool ok;
    mad_header header;
    mad_stream stream;
};

// Runs one reader on the first size bytes of the buffer. The stream returned still points into
// that buffer, so the buffer must outlive the result.
template <typename ReadHeader>
Read read_header(const std::vector<unsigned char> &buffer, std::size_t size, ReadHeader read)
{
    Read result{};
    mad_stream_init(&result.stream);
    mad_header_init(&result.header);
    mad_stream_buffer(&result.stream, buffer.data(), size);
    // In step with the frames: libmad then reads the header at the buffer's start rather than
    // search for one, and MpegHeader refuses a stream without this.
    result.stream.sync = 1;
    result.ok = read(result.stream, result.header);
    mad_stream_finish(&result.stream);
    return result;
}

bool by_libmad(mad_stream &stream, mad_header &header)
{
    return mad_header_decode(&header, &stream) == 0;
}

TEST(MpegHeader, ReadsWhatLibmadReadsInStepWithTheFrames)
{
    // Room for the longest frame of a standard bit rate with its 8 bytes more: layer II at 160000
    // and 8000 Hz takes 144 * 160000 / 8000 = 2880 bytes, 2881 with padding.
    std::vector<unsigned char> buffer(4096, 0x5A);
    unsigned read = 0;
    // The second byte keeps the sync's three top bits and runs through all versions, layers and
    // protection bits. The six last bytes cover all four channel modes.
    for (unsigned second = 0xE0; second <= 0xFF; ++second)
        for (unsigned third = 0; third <= 0xFF; ++third)
            for (const unsigned fourth : {0x00u, 0x44u, 0x9Bu, 0xC6u, 0x3Fu, 0xFFu}) {
                buffer[0] = 0xFF;
                buffer[1] = static_cast<unsigned char>(second);
                buffer[2] = static_cast<unsigned char>(third);
                buffer[3] = static_cast<unsigned char>(fourth);
                const Read whole = read_header(buffer, buffer.size(), by_libmad);
                const bool free_format = whole.header.flags & MAD_FLAG_FREEFORMAT;
                // For a frame of 417 bytes the sizes tried are 4096, 425 and 424, and the last
                // must be refused. A header that libmad refuses has length 0, which tries 8 and 7
                // bytes.
                const std::size_t length =
                    whole.ok ? static_cast<std::size_t>(whole.stream.next_frame - buffer.data())
                             : 0;
                for (const std::size_t size : {buffer.size(), length + 8, length + 7}) {
                    SCOPED_TRACE(testing::Message() << std::hex << second << " " << third << " "
                                                    << fourth << std::dec << " in " << size);
                    const Read expected = read_header(buffer, size, by_libmad);
                    const Read ours = read_header(buffer, size, MpegHeader::read);
                    // MpegHeader leaves free-format frames to libmad, so libmad's success on one
                    // calls for a refusal here.
                    ASSERT_EQ(ours.ok, expected.ok && !free_format);
                    if (!ours.ok) {
                        EXPECT_EQ(ours.stream.next_frame, buffer.data());
                        continue;
                    }
                    ++read;
                    const mad_header &a = ours.header;
                    const mad_header &b = expected.header;
                    EXPECT_EQ(a.layer, b.layer);
                    EXPECT_EQ(a.mode, b.mode);
                    EXPECT_EQ(a.mode_extension, b.mode_extension);
                    EXPECT_EQ(a.emphasis, b.emphasis);
                    EXPECT_EQ(a.bitrate, b.bitrate);
                    EXPECT_EQ(a.samplerate, b.samplerate);
                    EXPECT_EQ(a.flags, b.flags);
                    EXPECT_EQ(a.private_bits, b.private_bits);
                    // MpegHeader sets the checksum fields only for a protected frame.
                    if (a.flags & MAD_FLAG_PROTECTION) {
                        EXPECT_EQ(a.crc_check, b.crc_check);
                        EXPECT_EQ(a.crc_target, b.crc_target);
                    }
                    EXPECT_EQ(ours.stream.this_frame, expected.stream.this_frame);
                    EXPECT_EQ(ours.stream.next_frame, expected.stream.next_frame);
                    EXPECT_EQ(ours.stream.sync, expected.stream.sync);
                    EXPECT_EQ(ours.stream.error, expected.stream.error);
                }
            }
    // Without this floor the test would also pass if both readers refused nearly everything.
    EXPECT_GT(read, 20000u);
}

} // namespace
} // namespace Qor::AL
