#include "al/mp3decoder.h"

#include "al/layer12check.h"
#include "al/mp3_error.h"
#include "al/mp3framehistory.h"
#include "al/mp3reservoir.h"
#include "al/mpegcrc.h"
#include "al/mpegheader.h"
#include "io/readfully.h"
#include "io/seekable.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include <algorithm>
#include <mad.h>

namespace Qor::AL {

struct Mp3Decoder::Mad {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;

    Mad()
    {
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
    }
    ~Mad()
    {
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }
    Mad(const Mad &) = delete;
    Mad &operator=(const Mad &) = delete;
};

namespace {

constexpr unsigned id3v2_header_size = 10;
constexpr unsigned id3v2_footer_flag = 0x10;
constexpr unsigned no_frame = std::numeric_limits<unsigned>::max();
// Above it libmad measures a layer III free bit rate again.
constexpr unsigned long max_layer3_rate = 640000;
// After the data, in place of more: a frame sync, so that libmad takes a frame that ends with
// the data, whose header is no header (MPEG 2.5 at MPEG-1's rates), and whose bytes make none
// with the last byte of the data either (a reserved sample rate).
constexpr unsigned char end_guard[MAD_BUFFER_GUARD] = {0xFF, 0xEC};

using Point = Mp3FrameHistory::Point;

// A layer III frame's side information and where libmad finds its main data.
struct SideInfo {
    // The frame holds its side information: libmad empties the reservoir otherwise.
    bool fits = false;
    // Its checksum, where it has one, matches its header and side information: libmad decodes
    // it to nothing otherwise.
    bool intact = false;
    Mp3Reservoir::Frame frame{};
};

// Of the frame whose header was just decoded; the whole frame and a few bytes after it are
// in the buffer.
SideInfo side_info(const mad_stream &stream, const mad_header &header, const Point &at)
{
    const bool lsf = header.flags & MAD_FLAG_LSF_EXT;
    const bool mono = header.mode == MAD_MODE_SINGLE_CHANNEL;
    const unsigned side_size = lsf ? (mono ? 9 : 17) : (mono ? 17 : 32);
    const unsigned start = 4 + (header.flags & MAD_FLAG_PROTECTION ? 2 : 0);
    const auto length = static_cast<unsigned>(stream.next_frame - stream.this_frame);
    if (length < start + side_size)
        return {};
    const unsigned char *side = stream.this_frame + start;
    const unsigned begin = lsf ? side[0] : (side[0] << 1 | side[1] >> 7);
    // As libmad reads it after the frame: from a layer III header of any version.
    unsigned next_begin = 0;
    const unsigned char *next = stream.next_frame;
    if (next[0] == 0xFF && (next[1] & 0xE6) == 0xE2) {
        const unsigned char *next_side = next + (next[1] & 0x01 ? 4 : 6);
        next_begin = next[1] & 0x08 ? (next_side[0] << 1 | next_side[1] >> 7) : next_side[0];
    }
    bool intact = true;
    if (header.flags & MAD_FLAG_PROTECTION) {
        // The header's part of the checksum is in crc_check already.
        intact = MpegCrc::compute(side, side_size * 8, header.crc_check) == header.crc_target;
    }
    return {true, intact, {at, begin, length - start - side_size, next_begin}};
}

// What a frame's header tells of the decoder's state: the scan models it only while these
// stay as they are.
struct Shape {
    unsigned layer;
    unsigned channels;
    unsigned rate;

    bool operator==(const Shape &) const = default;
};

unsigned channels(const mad_header &header)
{
    return static_cast<unsigned>(MAD_NCHANNELS(&header));
}

Shape shape_of(const mad_header &header)
{
    return {static_cast<unsigned>(header.layer), channels(header), header.samplerate};
}

// Whether a seek's scan does not model a frame, after one of the shape given: where it changes
// the shape, where libmad measures a free bit rate from the data after it or it is a free-format
// frame of layer I, which may be too short for its checksum, or where its main data outgrows
// libmad's buffer.
bool unmodelled(const mad_header &header, bool free_rate_measured,
                const std::optional<Shape> &before, const SideInfo &side)
{
    const bool free_format = header.flags & MAD_FLAG_FREEFORMAT;
    return (before && *before != shape_of(header)) ||
           (free_format && (free_rate_measured || header.layer == MAD_LAYER_I)) ||
           (side.fits && Mp3Reservoir::overflows(side.frame));
}

// Of 32 subband samples in the frame: 12 in layer I, 18 in layer III at MPEG-2's lower rates,
// else 36.
unsigned slots(const mad_header &header)
{
    return static_cast<unsigned>(MAD_NSBSAMPLES(&header));
}

[[noreturn]] void throw_mad_error(const mad_stream &stream)
{
    throw mp3_error("mad_frame_decode", stream.error);
}

// Size of the tag after its header, or no_frame when the bytes are no ID3v2 header.
unsigned id3v2_body_size(const unsigned char *h)
{
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF)
        return no_frame;
    unsigned size = 0;
    for (unsigned i = 6; i < 10; ++i) {
        if (h[i] & 0x80)
            return no_frame;
        size = size << 7 | h[i];
    }
    if (h[5] & id3v2_footer_flag)
        size += id3v2_header_size;
    return size;
}

// Whether bytes start a header that libmad reads up to its free bit rate.
bool free_format_header(const unsigned char *h)
{
    const bool mpeg25_with_id = (h[1] & 0x18) == 0x08;
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && !mpeg25_with_id && (h[1] & 0x06) != 0 &&
           (h[2] & 0xF0) == 0 && (h[2] & 0x0C) != 0x0C;
}

// Whether two frames are of one stream: of one version, layer, sample rate and channel count,
// and both of free format or neither.
bool agree(const mad_header &a, const mad_header &b)
{
    constexpr int kind = MAD_FLAG_LSF_EXT | MAD_FLAG_MPEG_2_5_EXT | MAD_FLAG_FREEFORMAT;
    return (a.flags & kind) == (b.flags & kind) && shape_of(a) == shape_of(b);
}

} // namespace

Mp3Decoder::Mp3Decoder(IO::Seekable &input)
    : mad(std::make_unique<Mad>())
    , in(&input)
    , in_buf(std::make_unique_for_overwrite<unsigned char[]>(in_buf_size + MAD_BUFFER_GUARD))
{
    skip_id3v2();
    buffer_start = audio_start;
    if (!refill() || !find_first_frame())
        throw std::runtime_error("no mp3 data");
    audio_start = frame_offset();
    header_pending = true;
    const mad_header &header = mad->frame.header;
    format = create_format(2, header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2);
    frequency = header.samplerate;
}

Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::detect(const std::string &signature)
{
    if (signature.size() < 2)
        return false;
    auto byte = [&](unsigned i) {
        return static_cast<unsigned char>(signature[i]);
    };
    if (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0)
        return true;
    if (signature.size() == 2)
        return false;
    return signature.compare(0, 3, "ID3") == 0;
}

short Mp3Decoder::convert_sample(std::int32_t sample)
{
    if (sample > 0x0FFFFFFF)
        return 32767;
    if (sample < -0x0FFFFFFF)
        return -32768;
    return static_cast<short>(std::min((sample + 0x1000) >> 13, 32767));
}

// A false frame sync inside a tag would otherwise set the stream's format.
void Mp3Decoder::skip_id3v2()
{
    long long start = in->tell();
    unsigned char header[id3v2_header_size];
    unsigned body = no_frame;
    if (IO::read_fully(*in, reinterpret_cast<char *>(header), id3v2_header_size) ==
        id3v2_header_size)
        body = id3v2_body_size(header);
    if (body == no_frame) {
        in->seek(start, IO::S_BEG);
        audio_start = start;
        return;
    }
    unsigned skipped = 0;
    while (skipped < body) {
        const unsigned n = IO::read_fully(*in, reinterpret_cast<char *>(in_buf.get()),
                                          std::min(body - skipped, in_buf_size));
        if (n == 0)
            break;
        skipped += n;
    }
    audio_start = start + id3v2_header_size + skipped;
}

bool Mp3Decoder::find_first_frame()
{
    mad_stream &stream = mad->stream;
    for (;;) {
        if (!next_header())
            return false;
        const Confirmation confirmation = confirm_first_frame();
        if (confirmation == Confirmation::confirmed)
            return true;
        // Looked at again from a buffer that starts with it, or not a frame: libmad then looks
        // for one from its second byte.
        const bool again = confirmation == Confirmation::undecided && !buffer_from_frame_full();
        stream.next_frame = stream.this_frame + (again ? 0 : 1);
        stream.sync = 0;
        if (again)
            refill();
    }
}

Mp3Decoder::Confirmation Mp3Decoder::confirm_first_frame() const
{
    const mad_header &first = mad->frame.header;
    // Read on a copy: libmad keeps nothing of it.
    mad_stream peek = mad->stream;
    mad_header next{};
    // A free-format frame's length was measured up to the next header: the one after that
    // tells.
    for (unsigned hops = first.flags & MAD_FLAG_FREEFORMAT ? 2 : 1; hops > 0; --hops) {
        if (at_data_end(peek.next_frame))
            return Confirmation::confirmed;
        if (peek.bufend - peek.next_frame < MAD_BUFFER_GUARD)
            return Confirmation::undecided;
        peek.sync = 1;
        if (mad_header_decode(&next, &peek) != 0) {
            if (peek.error != MAD_ERROR_BUFLEN)
                return Confirmation::refuted;
            // Its header was read, but its frame runs past the buffer.
            if (hops > 1)
                return Confirmation::undecided;
        }
        if (!agree(first, next))
            return Confirmation::refuted;
    }
    return Confirmation::confirmed;
}

bool Mp3Decoder::refill()
{
    mad_stream &stream = mad->stream;
    unsigned kept = 0;
    if (stream.next_frame && stream.next_frame < stream.bufend) {
        kept = static_cast<unsigned>(stream.bufend - stream.next_frame);
        std::memmove(in_buf.get(), stream.next_frame, kept);
    }
    // A full buffer without a frame in it: drop it rather than stall.
    if (kept >= in_buf_size)
        kept = 0;
    if (stream.buffer)
        buffer_start += (stream.bufend - stream.buffer) - kept;
    unsigned got = 0;
    bool ended = guard_added;
    try {
        // Whatever the stream gives a read, so that what libmad is given depends only on
        // the bytes.
        while (!ended && kept + got < in_buf_size) {
            const unsigned n = in->read(reinterpret_cast<char *>(in_buf.get()) + kept + got,
                                        in_buf_size - kept - got);
            got += n;
            ended = n == 0;
        }
    } catch (...) {
        // The kept bytes have moved: the next refill must find them where they are now.
        use_buffer(kept + got);
        throw;
    }
    bool arrived = got > 0;
    if (ended && !guard_added) {
        // libmad decodes a frame only when more bytes follow it; this lets it do the last.
        std::memcpy(in_buf.get() + kept + got, end_guard, MAD_BUFFER_GUARD);
        got += MAD_BUFFER_GUARD;
        guard_added = true;
        arrived = true;
    }
    use_buffer(kept + got);
    stream.error = MAD_ERROR_NONE;
    return arrived;
}

void Mp3Decoder::use_buffer(unsigned length)
{
    // libmad would otherwise take a frame at the buffer's start without looking for the next
    // one's header, as it does where it is not in step with the frames.
    mad_stream &stream = mad->stream;
    const int sync = stream.sync;
    mad_stream_buffer(&stream, in_buf.get(), length);
    stream.sync = sync;
}

bool Mp3Decoder::buffer_from_frame_full() const
{
    const mad_stream &stream = mad->stream;
    return guard_added ||
           (stream.this_frame == in_buf.get() && stream.bufend - stream.this_frame >= in_buf_size);
}

bool Mp3Decoder::at_data_end(const unsigned char *position) const
{
    return guard_added && position == mad->stream.bufend - MAD_BUFFER_GUARD;
}

bool Mp3Decoder::free_rate_cut_short() const
{
    const mad_stream &stream = mad->stream;
    return stream.error == MAD_ERROR_LOSTSYNC && free_format_header(stream.this_frame) &&
           !buffer_from_frame_full();
}

bool Mp3Decoder::next_header()
{
    mad_stream &stream = mad->stream;
    for (;;) {
        const int sync = stream.sync;
        const unsigned long free_rate = stream.freerate;
        if (mad_header_decode(&mad->frame.header, &stream) == 0) {
            const mad_header &header = mad->frame.header;
            free_rate_measured = (header.flags & MAD_FLAG_FREEFORMAT) &&
                                 (free_rate == 0 || !sync ||
                                  (header.layer == MAD_LAYER_III && free_rate > max_layer3_rate));
            return true;
        }
        if (stream.error == MAD_ERROR_BUFLEN) {
            // Running out of the buffer drops libmad's sync, but not the reason it had for it.
            stream.sync = sync;
            if (!refill())
                return false;
        } else if (free_rate_cut_short()) {
            stream.next_frame = stream.this_frame;
            stream.sync = sync;
            refill();
        } else if (!MAD_RECOVERABLE(stream.error)) {
            throw_mad_error(stream);
        }
    }
}

bool Mp3Decoder::scan_header()
{
    if (!MpegHeader::read(mad->stream, mad->frame.header))
        return next_header();
    free_rate_measured = false;
    return true;
}

bool Mp3Decoder::decode_audio()
{
    header_pending = false;
    if (mad_frame_decode(&mad->frame, &mad->stream) == 0)
        return true;
    if (MAD_RECOVERABLE(mad->stream.error))
        return false;
    throw_mad_error(mad->stream);
}

void Mp3Decoder::synthesize()
{
    mad_synth_frame(&mad->synth, &mad->frame);
    read_pos = 0;
}

bool Mp3Decoder::decode_frame()
{
    if (header_pending && decode_audio()) {
        synthesize();
        return true;
    }
    while (next_header()) {
        if (decode_audio()) {
            synthesize();
            return true;
        }
    }
    return false;
}

unsigned Mp3Decoder::frame_samples() const
{
    return 32 * slots(mad->frame.header);
}

void Mp3Decoder::restart(const Point &at)
{
    mad = std::make_unique<Mad>();
    guard_added = false;
    header_pending = false;
    read_pos = 0;
    in->seek(at.offset, IO::S_BEG);
    buffer_start = at.offset;
    refill();
    mad->stream.sync = 1;
    mad->stream.freerate = at.free_rate;
}

Mp3Decoder::Point Mp3Decoder::start_of_data() const
{
    return {0, audio_start, 0};
}

long long Mp3Decoder::frame_offset() const
{
    return buffer_start + (mad->stream.this_frame - in_buf.get());
}

bool Mp3Decoder::layer12_decodes()
{
    mad_stream &stream = mad->stream;
    const auto size = static_cast<unsigned>(stream.next_frame - stream.this_frame);
    switch (Layer12Check::check(stream.this_frame, size, mad->frame.header.crc_check)) {
    case Layer12Check::Outcome::decodes:
        return true;
    case Layer12Check::Outcome::refused:
        return false;
    case Layer12Check::Outcome::lost_sync:
        // As libmad does: the next frame is taken only where another follows it.
        stream.sync = 0;
        return false;
    }
    return false;
}

std::optional<Mp3Decoder::SeekPoint> Mp3Decoder::locate(unsigned sample)
{
    Mp3Reservoir reservoir;
    Mp3FrameHistory history;
    // The frame before, where the scan counted it as decoded: the main data begin that libmad
    // reads after it, this frame's, cuts its main data short where this frame is one that the
    // scan does not model, as a frame of another stream. It holds the target where one was
    // found.
    std::optional<Mp3FrameHistory::Frame> before;
    unsigned before_samples = 0;
    std::optional<SeekPoint> found;
    std::optional<Shape> shape;
    // Decoding every frame, since the frame last_unmodelled.
    bool decoding = false;
    unsigned last_unmodelled = 0;
    for (unsigned frame = 0; decoding ? next_header() : scan_header(); ++frame) {
        const Point at{frame, frame_offset(), mad->stream.freerate};
        const bool layer3 = mad->frame.header.layer == MAD_LAYER_III;
        const SideInfo side = layer3 ? side_info(mad->stream, mad->frame.header, at) : SideInfo{};
        const bool unmodelled_here = unmodelled(mad->frame.header, free_rate_measured, shape, side);
        shape = shape_of(mad->frame.header);
        if (found && !unmodelled_here)
            return found;
        if (unmodelled_here && !decoding) {
            // From where the state before this frame comes from, the frame before decoded or
            // not.
            Start start = before ? history.start_for(*before) : history.state();
            start.decode_from = Mp3FrameHistory::earlier(
                Mp3FrameHistory::earlier(start.decode_from, reservoir.source()), at);
            const Replay replay = warm_up(start, frame);
            if (replay == Replay::ended)
                return std::nullopt;
            if (found && replay == Replay::last_decoded)
                return SeekPoint{found->frame, found->sample, {}, true};
            if (before && replay == Replay::last_decoded)
                history.add(*before);
            else if (before && !found)
                sample += before_samples;
            found.reset();
            if (!next_header())
                return std::nullopt;
            decoding = true;
        } else if (before) {
            history.add(*before);
        }
        before.reset();
        if (unmodelled_here)
            last_unmodelled = frame;
        const mad_header &header = mad->frame.header;
        const bool held = side.fits && reservoir.holds(side.frame);
        const Point main_data_from = held ? reservoir.main_data_from(side.frame) : at;
        bool decodes;
        if (decoding) {
            decodes = decode_audio();
            if (decodes)
                synthesize();
        } else {
            decodes = layer3 ? held && side.intact : layer12_decodes();
        }
        if (layer3 && !side.fits)
            reservoir.empty();
        else if (layer3 && !Mp3Reservoir::overflows(side.frame))
            reservoir.add(side.frame);
        if (decodes) {
            const Mp3FrameHistory::Frame decoded{at, channels(header), slots(header), layer3,
                                                 main_data_from};
            const unsigned n = frame_samples();
            if (sample < n && decoding)
                return SeekPoint{frame, sample, {}, true};
            if (sample < n) {
                Start start = history.start_for(decoded);
                // A layer I or II frame leaves the reservoir to the frames after it.
                if (!layer3)
                    start.decode_from =
                        Mp3FrameHistory::earlier(start.decode_from, reservoir.source());
                found = SeekPoint{frame, sample, start, false};
            } else if (decoding) {
                history.add(decoded);
            }
            if (!found)
                sample -= n;
            if (!decoding) {
                before = decoded;
                before_samples = n;
            }
        }
        if (decoding && !unmodelled_here) {
            const Start state = history.state();
            decoding = std::min({state.decode_from.index, state.synthesise_from,
                                 reservoir.source().index}) <= last_unmodelled;
        }
    }
    return found;
}

Mp3Decoder::Replay Mp3Decoder::warm_up(const Start &start, unsigned frame)
{
    restart(start.decode_from);
    Replay replay = Replay::last_decoded;
    for (unsigned index = start.decode_from.index; index < frame; ++index) {
        if (!next_header())
            return Replay::ended;
        const bool decoded = decode_audio();
        // Earlier frames only fill the reservoir and the overlap.
        if (decoded && index >= start.synthesise_from)
            mad_synth_frame(&mad->synth, &mad->frame);
        replay = decoded ? Replay::last_decoded : Replay::last_failed;
    }
    return replay;
}

// The decoding state and the stream's position are kept aside until the seek is done, so that
// one that throws leaves the decoder reading on where it was.
void Mp3Decoder::seek(unsigned offset)
{
    const long long position = in->tell();
    std::unique_ptr<Mad> old_mad = std::move(mad);
    std::unique_ptr<unsigned char[]> old_buf = std::move(in_buf);
    const unsigned old_read_pos = read_pos;
    const bool old_guard_added = guard_added;
    const bool old_header_pending = header_pending;
    const long long old_buffer_start = buffer_start;
    try {
        in_buf = std::make_unique_for_overwrite<unsigned char[]>(in_buf_size + MAD_BUFFER_GUARD);
        move_to(offset);
    } catch (...) {
        mad = std::move(old_mad);
        in_buf = std::move(old_buf);
        read_pos = old_read_pos;
        guard_added = old_guard_added;
        header_pending = old_header_pending;
        buffer_start = old_buffer_start;
        in->seek(position, IO::S_BEG);
        throw;
    }
    // An error held for the next read belonged to where reading was.
    held_error = nullptr;
}

void Mp3Decoder::move_to(unsigned offset)
{
    const unsigned unit = get_unit_size(format);
    restart(start_of_data());
    if (offset < unit)
        return;
    const std::optional<SeekPoint> point = locate(offset / unit);
    // A target that does not decode is skipped as in a sequential read: the next read starts
    // with the frame after it, never mistaking that frame for the target.
    if (point && (point->landed || (warm_up(point->start, point->frame) != Replay::ended &&
                                    next_header() && decode_audio()))) {
        if (!point->landed)
            synthesize();
        read_pos = point->sample;
    } else {
        read_pos = mad->synth.pcm.length;
    }
}

unsigned Mp3Decoder::read(char *buffer, unsigned size)
{
    if (held_error)
        std::rethrow_exception(std::exchange(held_error, nullptr));
    unsigned channels = get_n_channels(format);
    unsigned unit = 2 * channels;
    unsigned written = 0;
    const mad_pcm &pcm = mad->synth.pcm;
    while (size - written >= unit) {
        if (read_pos >= pcm.length) {
            bool decoded;
            try {
                decoded = decode_frame();
            } catch (...) {
                // The samples written came from frames the decoder has moved past: they are
                // delivered, and the error comes at the next call.
                if (written == 0)
                    throw;
                held_error = std::current_exception();
                break;
            }
            if (!decoded)
                break;
            continue;
        }
        for (unsigned c = 0; c < channels; ++c) {
            // A frame with fewer channels than the stream repeats its last one.
            unsigned from = std::min(c, pcm.channels - 1u);
            short s = convert_sample(pcm.samples[from][read_pos]);
            buffer[written++] = static_cast<char>(s & 0xFF);
            buffer[written++] = static_cast<char>((s >> 8) & 0xFF);
        }
        ++read_pos;
    }
    return written;
}

} // namespace Qor::AL
