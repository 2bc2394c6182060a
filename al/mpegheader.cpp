/*
 * Reads a frame header's four bytes, and the checksum after them if there is one, straight from
 * the stream's buffer and steps the stream past the frame. Every check comes before the first
 * write to the stream or the header, so a refusal leaves both untouched for libmad. The bit rate
 * comes from a table, the sample rate from a base rate that the lower versions divide, and the
 * frame's length from both.
 */
#include "al/mpegheader.h"

#include "al/mpegcrc.h"

namespace Qor::AL {

namespace {

// Of MPEG-1 layers I, II and III, MPEG-2 layer I, and MPEG-2 layers II and III.
constexpr unsigned long bitrates[5][15] = {
    {0, 32000, 64000, 96000, 128000, 160000, 192000, 224000, 256000, 288000, 320000, 352000, 384000,
     416000, 448000},
    {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000,
     320000, 384000},
    {0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000,
     256000, 320000},
    {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000, 176000, 192000,
     224000, 256000},
    {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000,
     160000},
};
constexpr unsigned samplerates[3] = {44100, 48000, 32000};

} // namespace

bool MpegHeader::read(mad_stream &stream, mad_header &header)
{
    const unsigned char *h = stream.next_frame;
    // A stream without a buffer has a null next frame. The guard's 8 bytes make h[0] to h[5]
    // readable, checksum included.
    if (!stream.sync || !h || stream.bufend - h < MAD_BUFFER_GUARD || h[0] != 0xFF ||
        (h[1] & 0xE0) != 0xE0)
        return false;
    int flags = 0;
    if (!(h[1] & 0x10))
        flags |= MAD_FLAG_MPEG_2_5_EXT;
    // The MPEG 2.5 mark together with the MPEG-1 bit is the reserved version.
    if (!(h[1] & 0x08))
        flags |= MAD_FLAG_LSF_EXT;
    else if (flags & MAD_FLAG_MPEG_2_5_EXT)
        return false;
    // The layer bits count downwards: 3 is layer I, 1 is layer III, and the reserved 0 gives 4,
    // refused below.
    const unsigned layer = 4 - (h[1] >> 1 & 3);
    const unsigned bitrate_index = h[2] >> 4;
    const unsigned rate_index = h[2] >> 2 & 3;
    // A free bit rate is measured, and the rest is no header.
    if (layer == 4 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
        return false;
    const bool lsf = flags & MAD_FLAG_LSF_EXT;
    const unsigned long bitrate = bitrates[lsf ? 3 + (layer >> 1) : layer - 1][bitrate_index];
    unsigned samplerate = samplerates[rate_index];
    if (lsf)
        samplerate /= flags & MAD_FLAG_MPEG_2_5_EXT ? 4 : 2;
    const unsigned padding = h[2] >> 1 & 1;
    const unsigned length =
        layer == MAD_LAYER_I
            ? (12 * bitrate / samplerate + padding) * 4
            : (layer == MAD_LAYER_III && lsf ? 72 : 144) * bitrate / samplerate + padding;
    if (length + MAD_BUFFER_GUARD > static_cast<unsigned long>(stream.bufend - h))
        return false;

    if (padding)
        flags |= MAD_FLAG_PADDING;
    if (h[3] & 0x08)
        flags |= MAD_FLAG_COPYRIGHT;
    if (h[3] & 0x04)
        flags |= MAD_FLAG_ORIGINAL;
    // A clear bit means that a checksum follows the header. It covers the header's last two bytes
    // first; the sum taken here is only that beginning.
    if (!(h[1] & 0x01)) {
        flags |= MAD_FLAG_PROTECTION;
        header.crc_check = MpegCrc::compute(h + 2, 16, 0xFFFF);
        header.crc_target = static_cast<unsigned short>(h[4] << 8 | h[5]);
    }
    header.layer = static_cast<mad_layer>(layer);
    // libmad numbers the modes the other way round: bits 0, stereo, become 3, and bits 3, a single
    // channel, become 0.
    header.mode = static_cast<mad_mode>(3 - (h[3] >> 6));
    header.mode_extension = h[3] >> 4 & 3;
    header.emphasis = static_cast<mad_emphasis>(h[3] & 3);
    header.bitrate = bitrate;
    header.samplerate = samplerate;
    header.flags = flags | MAD_FLAG_INCOMPLETE;
    header.private_bits = h[2] & 0x01 ? MAD_PRIVATE_HEADER : 0;
    stream.this_frame = h;
    stream.next_frame = h + length;
    stream.error = MAD_ERROR_NONE;
    return true;
}

} // namespace Qor::AL
