#ifndef QOR_AL_MP3DECODER_H_
#define QOR_AL_MP3DECODER_H_

#include "al/mp3framehistory.h"
#include "al/sounddecoder.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace Qor::AL {

// MPEG audio layers I to III, optionally behind an ID3v2 tag, decoded to 16-bit PCM. Every frame
// that decodes is delivered, an encoder's Info (Xing) frame too, as a frame of silence, and the
// encoder's delay and padding stay in the output. Damaged frames and data that is no audio
// are skipped. A frame is taken as the first only where a frame of its version, layer, sample
// rate and channel count follows it (of a free-format frame, whose length is measured up to the
// next header, the one after that), or where it ends with the data; as the first after data
// that is no audio, where the next frame's header follows it or it ends with the data. What is
// decoded depends only on the bytes, not on how many a read of the stream gives.
class Mp3Decoder : public SoundDecoder {
public:
    // The stream must outlive the decoder. std::runtime_error "no mp3 data" when no frame is
    // found; mp3_error for a fatal decoding error.
    explicit Mp3Decoder(IO::Seekable &in);
    ~Mp3Decoder() override;

    // Lands where a sequential read would be at offset, with the same samples and the same state
    // for reading on, reading the stream once: only the headers (and of layer I and II the bits
    // before the samples, of layer III the main data begin) up to the frames whose state the
    // target's depends on, which it decodes from there. Where the stream changes its layer,
    // channel count or sample rate, or libmad measures a free bit rate, it decodes every frame
    // from there until the state no longer depends on that. A layer III frame elsewhere that
    // libmad refuses in its side information or Huffman data (a damaged or false frame, or one
    // whose main data is not its own: cut short by the damaged main data begin of the frame
    // after it, or begun before a frame whose header libmad refuses) is counted as if it
    // decoded, and as if it shaped the state after it as a decoded frame does: only decoding
    // it would tell.
    void seek(unsigned offset) override;
    // Where decoding fails after samples were written, they are delivered and the error comes
    // at the next read.
    unsigned read(char *buffer, unsigned size) override;

    // Whether the first bytes of a stream look like MPEG audio.
    static bool detect(const std::string &signature);

    // 16-bit sample of a fixed-point sample with 28 fraction bits.
    static short convert_sample(std::int32_t sample);

private:
    struct Mad;
    using Point = Mp3FrameHistory::Point;
    using Start = Mp3FrameHistory::Start;
    // Where a seek lands: the frame holding the sample and the sample's index in it, and the
    // frames to decode, and to synthesise, from a restart so that the target decodes as in a
    // sequential read; or landed, where the scan decoded up to the target itself.
    struct SeekPoint {
        unsigned frame;
        unsigned sample;
        Start start;
        bool landed;
    };
    // Whether the first frame found is one: confirmed, not, or not to be told within the
    // input buffer.
    enum class Confirmation { confirmed, refuted, undecided };

    static constexpr unsigned in_buf_size = 16384;

    void skip_id3v2();
    // Finds the first frame that a frame of its kind follows, or that ends with the data.
    bool find_first_frame();
    Confirmation confirm_first_frame() const;
    // Restarts decoding at a frame with fresh decoder state, as libmad took the frame before.
    void restart(const Point &at);
    Point start_of_data() const;
    // Where the frame whose header was read starts in the input.
    long long frame_offset() const;
    // Fills the input buffer after the bytes libmad has not taken, up to its size or the end of
    // the data; false when nothing more arrived.
    bool refill();
    // Hands the first length bytes of the input buffer to libmad.
    void use_buffer(unsigned length);
    // Whether the buffer holds all that libmad can be given from the frame whose header was
    // read on: as much as it holds, or all up to the end of the data.
    bool buffer_from_frame_full() const;
    bool at_data_end(const unsigned char *position) const;
    bool next_header();
    // The same, without what only decoding the frame needs.
    bool scan_header();
    // libmad measures a free bit rate up to the end of its buffer: where it found no frame
    // there, the frame's header is to be read again from a full buffer.
    bool free_rate_cut_short() const;
    // Decodes the audio of the frame whose header was read; false for a damaged frame.
    bool decode_audio();
    // Reads headers and decodes until a frame decodes; false at the end of the data.
    bool decode_frame();
    void synthesize();
    unsigned frame_samples() const;
    // Whether libmad decodes the layer I or II frame whose header was read, told without
    // decoding it; where it would not, libmad's state is left as decoding it leaves it.
    bool layer12_decodes();
    // Reads headers up to the frame holding the sample, counting the samples of the frames that
    // a sequential read decodes: a layer III frame by its checksum and where its main data lies,
    // a layer I or II frame by its header and bit allocation; nothing past the end of the data.
    // From a frame that it does not model so on (a change of layer, channel count or sample
    // rate, a free-format frame whose bit rate libmad measures from the data after it or of
    // layer I, main data that outgrows libmad's buffer), it decodes and synthesises every frame
    // itself, having decoded up to it from where the state before it comes from, until the
    // state no longer depends on such a frame.
    std::optional<SeekPoint> locate(unsigned sample);
    // How decoding from a restart up to a frame ended: at the end of the data, or with the
    // frame before the one given decoded or not (decoded where there was none).
    enum class Replay { ended, last_decoded, last_failed };
    // Decodes the frames up to the one given (not that one) from a restart.
    Replay warm_up(const Start &start, unsigned frame);
    // Seeks with the decoder's state and the stream free to change.
    void move_to(unsigned offset);

    std::unique_ptr<Mad> mad;
    IO::Seekable *in;
    std::unique_ptr<unsigned char[]> in_buf;
    unsigned read_pos = 0;
    // Where the first frame starts, after a skipped tag and data that is no audio.
    long long audio_start = 0;
    // Where the input buffer's first byte is in the input.
    long long buffer_start = 0;
    // The end of the input got its guard bytes, which let the decoder finish the last frame.
    bool guard_added = false;
    // A frame header was read whose audio is not decoded yet.
    bool header_pending = false;
    // The header read last is of free format, and libmad measured its bit rate from the data
    // after it.
    bool free_rate_measured = false;
    // The error of a read that delivered samples first, for the next read.
    std::exception_ptr held_error;
};

} // namespace Qor::AL

#endif
