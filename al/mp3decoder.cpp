#include "al/mp3decoder.h"

#include "al/layer12check.h"
#include "al/mp3_error.h"
#include "al/mp3framehistory.h"
#include "al/mpegcrc.h"
#include "io/readfully.h"
#include "io/seekable.h"

#include <cstring>
#include <deque>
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
// Layer III takes main data from up to this many bytes of main data before a frame, which at
// low bit rates spans dozens of frames: a seek also decodes those, to fill the reservoir.
constexpr unsigned max_reservoir = 511;
// The frames before a seek's target whose state it depends on, but for frames that do not
// decode: their main data and where they start are kept, beside the main data that a later
// frame may take.
constexpr unsigned recent_frames = 4;
constexpr unsigned no_frame = std::numeric_limits<unsigned>::max();

// The layer III main data of a frame: how many bytes of it lie in the frames before (the bit
// reservoir), and how many bytes of main data the frame itself carries.
struct MainData {
    unsigned reservoir;
    unsigned size;
    // libmad keeps the reservoir for the next frame only when a layer III frame follows at once.
    bool kept;
    // Its checksum, where it has one, matches its header and side information: libmad decodes
    // it to nothing otherwise.
    bool intact = true;
};

// A frame of a seek's header scan.
struct Scanned {
    MainData data;
    // Where the frame starts in the input.
    long long offset;
};

// Of the frame whose header was just decoded; the whole frame and a few bytes after it are
// in the buffer.
MainData main_data(const mad_stream &stream, const mad_header &header)
{
    if (header.layer != MAD_LAYER_III)
        return {0, 0, false};
    const bool lsf = header.flags & MAD_FLAG_LSF_EXT;
    const bool mono = header.mode == MAD_MODE_SINGLE_CHANNEL;
    const unsigned side_info = lsf ? (mono ? 9 : 17) : (mono ? 17 : 32);
    const unsigned start = 4 + (header.flags & MAD_FLAG_PROTECTION ? 2 : 0);
    const auto length = static_cast<unsigned>(stream.next_frame - stream.this_frame);
    // Too short for its side information: libmad refuses it and empties the reservoir.
    if (length < start + side_info)
        return {max_reservoir + 1, 0, false};
    const unsigned char *side = stream.this_frame + start;
    const unsigned reservoir = lsf ? side[0] : (side[0] << 1 | side[1] >> 7);
    const unsigned char *next = stream.next_frame;
    const bool kept = next[0] == 0xFF && (next[1] & 0xE6) == 0xE2;
    bool intact = true;
    if (header.flags & MAD_FLAG_PROTECTION) {
        // The header's part of the checksum is in crc_check already.
        intact = MpegCrc::compute(side, side_info * 8, header.crc_check) == header.crc_target;
    }
    return {reservoir, length - start - side_info, kept, intact};
}

// Index in window of the first frame whose main data a frame right after the window takes.
std::size_t first_main_data(const std::deque<Scanned> &window, unsigned reservoir)
{
    std::size_t first = window.size();
    for (unsigned held = 0; first > 0 && held < reservoir;)
        held += window[--first].data.size;
    return first;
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

} // namespace

Mp3Decoder::Mp3Decoder(IO::Seekable &input)
    : mad(std::make_unique<Mad>())
    , in(&input)
    , in_buf(std::make_unique<unsigned char[]>(in_buf_size + MAD_BUFFER_GUARD))
{
    skip_id3v2();
    buffer_start = audio_start;
    if (!refill() || !next_header())
        throw std::runtime_error("no mp3 data");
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
    if (!guard_added) {
        try {
            got = in->read(reinterpret_cast<char *>(in_buf.get()) + kept, in_buf_size - kept);
        } catch (...) {
            // The kept bytes have moved: the next refill must find them where they are now.
            use_buffer(kept);
            throw;
        }
    }
    bool arrived = got > 0;
    if (!arrived && !guard_added) {
        // libmad decodes a frame only when more bytes follow it; this lets it do the last.
        std::memset(in_buf.get() + kept, 0, MAD_BUFFER_GUARD);
        kept += MAD_BUFFER_GUARD;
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

bool Mp3Decoder::next_header()
{
    mad_stream &stream = mad->stream;
    for (;;) {
        const int sync = stream.sync;
        if (mad_header_decode(&mad->frame.header, &stream) == 0)
            return true;
        if (stream.error == MAD_ERROR_BUFLEN) {
            // Running out of the buffer drops libmad's sync, but not the reason it had for it.
            stream.sync = sync;
            if (!refill())
                return false;
        } else if (!MAD_RECOVERABLE(stream.error)) {
            throw_mad_error(stream);
        }
    }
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

void Mp3Decoder::restart(long long offset)
{
    mad = std::make_unique<Mad>();
    guard_added = false;
    header_pending = false;
    read_pos = 0;
    in->seek(offset, IO::S_BEG);
    buffer_start = offset;
    refill();
}

long long Mp3Decoder::frame_offset() const
{
    return buffer_start + (mad->stream.this_frame - in_buf.get());
}

bool Mp3Decoder::layer12_decodes()
{
    mad_stream &stream = mad->stream;
    const auto size = static_cast<unsigned>(stream.next_frame - stream.this_frame);
    switch (Layer12Check::check(stream.this_frame, size)) {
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
    // The frames before the current one from frame first on: the most recent, and all that a
    // later frame can take main data from.
    std::deque<Scanned> window;
    unsigned first = 0;
    // Main data in the window before its most recent frames.
    unsigned held = 0;
    // Main data that a sequential read holds in the reservoir before the current frame (up to
    // the most a frame can take): a frame reaching back further decodes to nothing, as at the
    // start of a stream cut out of a longer one.
    unsigned stored = 0;
    Mp3FrameHistory history;
    for (unsigned frame = 0; next_header(); ++frame) {
        const mad_header &header = mad->frame.header;
        const Scanned scanned{main_data(mad->stream, header), frame_offset()};
        const MainData &data = scanned.data;
        // Nor does libmad keep it for a frame reaching back past its predecessor's main data.
        if (!window.empty() &&
            data.reservoir > window.back().data.reservoir + window.back().data.size)
            stored = 0;
        const bool layer3 = header.layer == MAD_LAYER_III;
        const bool decodes = layer3 ? data.reservoir <= stored && data.intact : layer12_decodes();
        stored = data.kept ? std::min(stored + data.size, max_reservoir) : 0;
        if (decodes) {
            const Mp3FrameHistory::Frame decoded{
                frame, header.mode == MAD_MODE_SINGLE_CHANNEL ? 1u : 2u, slots(header), layer3,
                first + static_cast<unsigned>(first_main_data(window, data.reservoir))};
            const unsigned n = frame_samples();
            if (sample < n) {
                const Mp3FrameHistory::Start start = history.start_for(decoded);
                SeekPoint point{frame, sample, start.decode_from, start.synthesise_from, -1};
                if (start.decode_from == frame)
                    point.decode_offset = scanned.offset;
                else if (start.decode_from >= first)
                    point.decode_offset = window[start.decode_from - first].offset;
                return point;
            }
            sample -= n;
            history.add(decoded);
        }
        window.push_back(scanned);
        if (window.size() > recent_frames)
            held += window[window.size() - 1 - recent_frames].data.size;
        // No later frame takes main data from before one after which libmad empties the
        // reservoir.
        while (window.size() > recent_frames + 1 &&
               (!window.front().data.kept || held - window.front().data.size >= max_reservoir)) {
            held -= window.front().data.size;
            window.pop_front();
            ++first;
        }
    }
    return std::nullopt;
}

bool Mp3Decoder::warm_up(const SeekPoint &point)
{
    if (point.decode_offset >= 0) {
        // libmad takes the frame there as it took it in the scan.
        restart(point.decode_offset);
        mad->stream.sync = 1;
    } else {
        restart(audio_start);
        for (unsigned frame = 0; frame < point.decode_from; ++frame) {
            if (!next_header())
                return false;
            // What these frames decode to is not needed, but where libmad looks for the next
            // one is.
            if (mad->frame.header.layer != MAD_LAYER_III)
                layer12_decodes();
        }
    }
    for (unsigned frame = point.decode_from; frame < point.frame; ++frame) {
        if (!next_header())
            return false;
        // Earlier frames only fill the reservoir and the overlap.
        if (decode_audio() && frame >= point.synthesise_from)
            mad_synth_frame(&mad->synth, &mad->frame);
    }
    return true;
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
        in_buf = std::make_unique<unsigned char[]>(in_buf_size + MAD_BUFFER_GUARD);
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
    restart(audio_start);
    if (offset < unit)
        return;
    const std::optional<SeekPoint> point = locate(offset / unit);
    if (!point)
        return;
    // A target that does not decode is skipped as in a sequential read: the next read starts
    // with the frame after it, never mistaking that frame for the target.
    if (warm_up(*point) && next_header() && decode_audio()) {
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
